#pragma once
// The movie player: the one place through which the game plays a movie.
// At most one player object lives at a time; the facade starts it, steps it
// once a frame, tells the front end when the movie starts and ends, keeps a
// replayed run in step and restarts a looping movie.

struct TextureInfo;
class MoviePlayerImplBase;

enum VIDEO_FORMAT {
    eVP6 = 0,
    eMPC = 1,
    eMAD = 2,
    eWMV = 3,
};

class MoviePlayer {
public:
    enum STATUS {
        eCOMPLETED = 0,
        eINTERRUPTED = 1,
        eERROR = 2,
        eSTARTINGUP = 3,
        eSHUTTINGDOWN = 4,
        ePLAYING = 5,
    };

    struct Settings {
        Settings();
        Settings(const Settings &other) { *this = other; }
        Settings &operator=(const Settings &other);

        unsigned int volume;
        unsigned int bufferSize;
        unsigned int activeController;
        VIDEO_FORMAT type;
        int movieId;
        bool preload;
        bool sound;
        bool loop;
        bool pal;
        char filename[256];
    };

    static void Initialize(const Settings &settings, int memClass);
    static void Play(const char *languageFilter);
    static void Update();
    static void Shutdown();
    static TextureInfo *GetTexture(int index);
    static VIDEO_FORMAT GetVideoFormat();
    static bool IsMoviePlaying();
    static void SetLooping(bool loop);
    static void SetRefreshTrackWhenDone(bool refresh) { sRefreshTrackWhenDone = refresh; }
    static bool GetRefreshTrackWhenDone() { return sRefreshTrackWhenDone; }

    static MoviePlayerImplBase *gPlayer;
    static Settings sSettings;
    static int sMemClass;
    static bool sRefreshTrackWhenDone;
};
