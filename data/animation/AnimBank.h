/* The animation library's records as the bank compiler lays them out
 * (32-bit little-endian, pointers of 4 bytes). */
#ifndef ANIMBANK_H
#define ANIMBANK_H

#define ANIM_COMPOUND 15
#define ID_FPS 1
/* A typed object: the loader finds it by its type. */
#define TYPED(type, name) __asm__("\"__" type ":::" name "\"")
#define WORD_ALIGNED __attribute__((aligned(4)))

struct Attribute {
    unsigned short id, size;
    unsigned int data;
};

struct Bone {
    float s[3];
    int parent;
    float q[4];
    float t[3];
    int mirror;
    float invBase[16];
};

struct AnimBank {
    int size, count;
    void *attributeDictionary, *ruriDictionary;
    void **anims;
    char **names;
    void *stat;
};

#endif
