// The special-move scenes of the sample disc: a few template scene files (the participants' body
// animations "P<t><i>" and a camera flight), their sound-animation tracks, a failure-mode track and
// the lip-sync track, made from code. Which template a move uses follows its kind.
#pragma once
#include <string>
#include <vector>
#include "tools/lib/master_build.h"

// Templates: 0 shoot, 1 duel (offense and defense), 2 keeper, 3 fusion.
int wazaTemplateOf(int kind, bool fusion);
// Frames of a template's scene (the camera flight and its track).
int wazaTemplateFrames(int tmpl);
// The camera flight's name in every scene file.
extern const char* const kWazaCameraName;
// Frames of the failure track: a failed move cuts at WAZA_FAIL_CUT to WAZA_FAIL_TARGET.
constexpr int WAZA_FAIL_CUT = 40;
constexpr int WAZA_FAIL_TARGET = 70;
// The props of every template scene: per prop its model ("<name>.rmdl") and then the animations the
// scene binds to it by extension (.rcha node, .rcla colour, .rvia visibility, .rtpa texture
// pattern, .rtsa texture move).
const std::vector<std::vector<std::string>>& wazaPropGroups();
// Rows of a scene's effect table (by the events' row number): the effect, the prop it sits on and
// the prop's node it follows.
struct WazaEffectRow {
    int row;
    const char* effect;
    const char* prop;
    const char* node;
};
const std::vector<WazaEffectRow>& wazaEffectRows();
// Voices. Every move's scene record names the base "WZ<id>" (three digits); the scene's numbered
// lines are "<base>_A0_<ids>_<n>" (the participants' voice ids), a combination row's "<name>_<n>" or
// one of an alternative pair. Which of these the sample sound archive holds is in
// data/disc/sound/sounds.txt.
std::string wazaVoiceBase(int move);
struct WazaVoiceCombi {
    int move, first;               // the move and its participant 0
    const char* name;              // the lines' name (in the scene name table)
    std::vector<int> excluded;     // own-side participants 1 and 2 that rule the row out
};
const std::vector<WazaVoiceCombi>& wazaVoiceCombis();
// The alternative list: names taken two by two (an entry and the next one).
const std::vector<std::string>& wazaVoiceAlternatives();
// The scene's streamed sound, named by its track's first labelled event (wazaStreamLabel): the
// failure track names WZSTRM_F; wazaTrackStream gives "WZSTRM_<k>" for template k's track,
// "WZSTRM_A" for the armed spirit shots' track (4). Each runs a little past its scene, whose end
// stops it.
std::string wazaStreamLabel(int track);
std::string wazaTrackStream(int track);
extern const char* const kWazaFailStream;
// Head animations of every template scene: "P<slot>_head" for the players whose definition asks
// for them (wazaHeadPlayers), and a move's own head animation for one of its players (kind record
// words 80/96), all on the head model's node "face".
const std::vector<int>& wazaHeadPlayers();
struct WazaOwnHead {
    int move, player;
    const char* anim;
};
const std::vector<WazaOwnHead>& wazaOwnHeads();
// Facial rows (container 40079 section 6): the face frame a participant of a move shows on the
// track's code 910 + participant when he is the row's player.
struct WazaFacialRow {
    int move, participant, player, frame;
};
const std::vector<WazaFacialRow>& wazaFacialRows();
// Files "wazascene<k>.glb", "wazatrack<k>.bin", "wazaarmed.bin" (the shoot template's track for the
// armed spirit shots: codes 810 and 820, the armed and the avatar voice), "wazafail.bin" and
// "grp4970.bin" (the lip track).
std::vector<MasterFile> wazaSceneFiles();
