#pragma once
// A whole UTF-16 text file in memory, handed out line by line as
// terminated wide strings (either byte order, with or without a byte-order
// mark; lines end in line feeds and carriage returns in any mix), with long
// lines wrapped at spaces in place.

class UnicodeFile {
public:
    UnicodeFile() = default;
    ~UnicodeFile();
    UnicodeFile(const UnicodeFile &) = delete;
    UnicodeFile &operator=(const UnicodeFile &) = delete;

    // False when the file cannot be read (the object stays empty).
    bool Load(const char *name);
    // The same over bytes already in memory (copied); `name` for messages.
    bool LoadFromMemory(const void *bytes, int size, const char *name);
    void Unload();

    // The first line (after a byte-order mark), null when nothing is loaded.
    const unsigned short *First();
    // The next non-empty line, null at the end and before First.
    const unsigned short *Next();
    // Cuts every line longer than width characters at its spaces.
    void LineWrap(int width);

private:
    void FixEndian();
    void FixEOLs();

    unsigned short *data_ = nullptr;
    unsigned short *next_ = nullptr;
    unsigned short *end_ = nullptr;
};
