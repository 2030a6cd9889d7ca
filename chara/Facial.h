// Faces that blink and talk on their own outside the match: event timelines (animation-sound data
// played without sound) whose events carry face frames.
#pragma once
#include "chara/pchr.h"
#include "library/klvAnimSound.h"

typedef klvBasicAnimSound<8>::EventType FacialEvent;

enum { FACIAL_SLOT_NUM = 18, FACIAL_LABEL_BLINK = 4968, FACIAL_LABEL_SECOND = 4969 };

// Loads timeline `label` into a 32-byte aligned block of MEM2; its length in frames in *frames.
void* Facial_LoadTimeline(int label, s32* frames);

// The blink driver: one timeline, one eye slot per registered work.
class cFacial {
public:
    struct Slot {
        _PWORK* pw;
        void* player;   // timeline player
        s32 frame;      // -1 idle
        s32 wait;       // frame-step units
        u8 paused;
    };

    explicit cFacial(int kind);
    ~cFacial();
    cFacial(const cFacial&) = delete;
    cFacial& operator=(const cFacial&) = delete;

    void Regist();
    // Takes a loaded timeline (a MEM2 block, freed with the driver) and reads its length.
    void RegistData(void* data);
    int Entry(_PWORK* pw);
    void Pause(_PWORK* pw);
    void Play(_PWORK* pw);
    void Exec();

    void* data;
    s32 label;
    s32 length;
    s32 count;
    s32 kind;       // 0 waits a random time between runs, 1 runs on
    Slot slot[FACIAL_SLOT_NUM];

private:
    Slot* find(_PWORK* pw);
    void step(Slot& s);
};

// The facial manager: a blink channel and a mouth channel per face, over a base face.
class cFacialManager {
public:
    struct Channel {
        void* player;
        s32 kind;       // channel 0: 0, channel 1: 1
        s32 frame;      // -1 idle
        s32 wait;
        s32 value;      // the last event value
    };
    struct Slot {
        Channel ch[2];
        _PWORK* pw;
        u32 use;        // 1 channel 0, 2 channel 1, 3 both
        u8 tens, units;
        u8 paused;
    };

    cFacialManager();
    ~cFacialManager();
    cFacialManager(const cFacialManager&) = delete;
    cFacialManager& operator=(const cFacialManager&) = delete;

    void Regist();
    void RegistData(int channel, void* data);
    void Entry(_PWORK* pw, int use, int base);
    bool isEntry(_PWORK* pw);
    void Release(_PWORK* pw);
    void Exec();
    void Exec(_PWORK* pw);
    void SetUse(_PWORK* pw, int use);
    void SetFaceBase(_PWORK* pw, int base);
    void SetFaceFrame(_PWORK* pw, float frame);

    void* data[2];
    s32 length[2];  // -1 until loaded
    Slot slot[FACIAL_SLOT_NUM];

private:
    Slot* find(_PWORK* pw);
    void reset(Channel& c);
    void change_use(Slot& s, u32 mask);
    s32 step(Channel& c, int ch);
    void exec_slot(Slot& s);
};

void facial_cb_snd_anim(FacialEvent type, long frame, const char* label,
                        unsigned long value, void* pw);
void facial_manager_cb_snd_anim(FacialEvent type, long frame, const char* label,
                                unsigned long value, void* channel_value);
