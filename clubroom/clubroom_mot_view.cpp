// The club room's debug viewer (program (4, 9)): the list of the room's event settings, three detail
// pages (placement, characters, event conditions) and the confirmation that enters the room.
#include "clubroom/clubroom_mot_view.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "app/file.h"
#include "app/master.h"
#include "app/mchg.h"
#include "app/mess.h"
#include "app/savedata.h"
#include "app/work.h"
#include "clubroom/clubroom.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "ui/UtilityKit.h"

// Runs a debug program that edits club room settings and then enters the room. The program's steps
// arrive at mpprg_clubroom_view: the data step registers a loader that creates the single work
// object, the exec step runs main, the draw step runs draw and the cleanup step frees the object.
// The work is either in the item list (detail 0) or in the page of the current item (detail 1),
// and both main and draw branch on that state. Edits mostly go straight into ClubroomEventManager
// or the user save data, while the room type and season wait in the work until enterRoom applies
// them.
_stClubroomDebug* g_pClubroomDebug = nullptr;

namespace {

using EM = ClubroomEventManager;

// A row's height on screen is kY + row * step, with 28 per row in the list and 20 on the detail
// pages, where the rows start at index 1 to leave space for a heading.
constexpr int kX = 120, kY = 80, kListStep = 28, kDetailStep = 20, kScale = 100;
// The highest player id the character page reaches before it wraps.
constexpr int kPlayerMax = 411;
constexpr int kCoachList = 246, kManagerList = 256, kCoachNum = 9, kManagerNum = 8;
// One entry per line-up slot, indexed by the member loop in loadTestLineUp. The closing 0 leaves
// the last slot empty, so lineup_rows counts 15 rows after the test line-up is loaded.
constexpr int kTestLineUp[16] = {77, 17, 55, 87, 37, 59, 58, 1, 7, 23, 40, 51, 29, 30, 169, 0};
constexpr int kTestManager = 196, kTestCoach = 202;

// 未指定 /  部室  / 旧部室 / 河川敷
const char* const kBstName[4] = {"\x96\xA2\x8Ew\x92\xE8", " \x95\x94\x8E\xBA ", "\x8B\x8C\x95\x94\x8E\xBA", "\x89\xCD\x90\xEC\x95~"};
// 未指定 / 春 / 夏 / 秋 / 冬
const char* const kSsnName[5] = {"\x96\xA2\x8Ew\x92\xE8", "\x8Ft", "\x89\xC4", "\x8FH", "\x93~"};
// Indexed by start-up mode + 2, because the modes run from -2 to 10: mode -2 is entry 0 and mode
// 10 is entry 12.
const char* const kStartUpName[13] = {
    // 部室へ普通に進入 / 部室へ進入(チュートリアル系をOFF) / 部室へ　いきなり大会 / 部室へ　いきなり試合
    "\x95\x94\x8E\xBA\x82\xD6\x95\x81\x92\xCA\x82\xC9\x90i\x93\xFC", "\x95\x94\x8E\xBA\x82\xD6\x90i\x93\xFC(\x83`\x83\x85\x81[\x83g\x83\x8A\x83" "A\x83\x8B\x8Cn\x82\xF0OFF)", "\x95\x94\x8E\xBA\x82\xD6\x81@\x82\xA2\x82\xAB\x82\xC8\x82\xE8\x91\xE5\x89\xEF", "\x95\x94\x8E\xBA\x82\xD6\x81@\x82\xA2\x82\xAB\x82\xC8\x82\xE8\x8E\x8E\x8D\x87",
    // 部室へ　いきなり特訓 / 部室へ　いきなり修行 / 部室へ　宝箱出現 / 部室へ　看板出現
    "\x95\x94\x8E\xBA\x82\xD6\x81@\x82\xA2\x82\xAB\x82\xC8\x82\xE8\x93\xC1\x8CP", "\x95\x94\x8E\xBA\x82\xD6\x81@\x82\xA2\x82\xAB\x82\xC8\x82\xE8\x8F" "C\x8Ds", "\x95\x94\x8E\xBA\x82\xD6\x81@\x95\xF3\x94\xA0\x8Fo\x8C\xBB", "\x95\x94\x8E\xBA\x82\xD6\x81@\x8A\xC5\x94\xC2\x8Fo\x8C\xBB",
    // 部室へ　ライバルチーム優勝告知 / 部室へ　強制セーブ / 部室チュートリアルへ / 河川敷チュートリアルへ / 写真撮影へ
    "\x95\x94\x8E\xBA\x82\xD6\x81@\x83\x89\x83" "C\x83o\x83\x8B\x83`\x81[\x83\x80\x97" "D\x8F\x9F\x8D\x90\x92m", "\x95\x94\x8E\xBA\x82\xD6\x81@\x8B\xAD\x90\xA7\x83Z\x81[\x83u", "\x95\x94\x8E\xBA\x83`\x83\x85\x81[\x83g\x83\x8A\x83" "A\x83\x8B\x82\xD6", "\x89\xCD\x90\xEC\x95~\x83`\x83\x85\x81[\x83g\x83\x8A\x83" "A\x83\x8B\x82\xD6", "\x8E\xCA\x90^\x8E" "B\x89" "e\x82\xD6"};
// 未指定 / キャラバン / タイヤパンチ / ダイレクトキック / タイヤダッシュ
const char* const kTokkunName[10] = {"\x96\xA2\x8Ew\x92\xE8", "\x83L\x83\x83\x83\x89\x83o\x83\x93", "\x83^\x83" "C\x83\x84\x83p\x83\x93\x83`", "\x83_\x83" "C\x83\x8C\x83N\x83g\x83L\x83" "b\x83N", "\x83^\x83" "C\x83\x84\x83_\x83" "b\x83V\x83\x85",
                                     // ゴムベルトシュート / シュートブロック / サンドボード / レストラン特訓
                                     "\x83S\x83\x80\x83x\x83\x8B\x83g\x83V\x83\x85\x81[\x83g", "\x83V\x83\x85\x81[\x83g\x83u\x83\x8D\x83" "b\x83N", "\x83T\x83\x93\x83h\x83{\x81[\x83h", "\x83\x8C\x83X\x83g\x83\x89\x83\x93\x93\xC1\x8CP",
                                     // サイクロン
                                     "\x83T\x83" "C\x83N\x83\x8D\x83\x93"};
// The order must match the switch in mainChar: columns 0 to 3 edit save data, and column c from 4
// on edits event parameter c - 4.
const char* const kCharColumn[_stClubroomDebug::CHAR_COLUMNS] = {
    // プレイヤー設定 / 調子を設定 / ホーム　アウェイ 設定 / チーム（ユニフォーム） 設定
    "\x83v\x83\x8C\x83" "C\x83\x84\x81[\x90\xDD\x92\xE8", "\x92\xB2\x8Eq\x82\xF0\x90\xDD\x92\xE8", "\x83z\x81[\x83\x80\x81@\x83" "A\x83" "E\x83" "F\x83" "C \x90\xDD\x92\xE8", "\x83`\x81[\x83\x80\x81i\x83\x86\x83j\x83t\x83H\x81[\x83\x80\x81j \x90\xDD\x92\xE8",
    // イベント用 シュート技使用数設定 / イベント用 ドリブル技使用数設定 / イベント用 ディフェンス技使用数設定
    "\x83" "C\x83x\x83\x93\x83g\x97p \x83V\x83\x85\x81[\x83g\x8BZ\x8Eg\x97p\x90\x94\x90\xDD\x92\xE8", "\x83" "C\x83x\x83\x93\x83g\x97p \x83h\x83\x8A\x83u\x83\x8B\x8BZ\x8Eg\x97p\x90\x94\x90\xDD\x92\xE8", "\x83" "C\x83x\x83\x93\x83g\x97p \x83" "f\x83" "B\x83t\x83" "F\x83\x93\x83X\x8BZ\x8Eg\x97p\x90\x94\x90\xDD\x92\xE8",
    // イベント用 キーパー技使用数設定 / イベント用 ドリブル技やられ回数設定 / イベント用 ディフェンス技やられ回数設定
    "\x83" "C\x83x\x83\x93\x83g\x97p \x83L\x81[\x83p\x81[\x8BZ\x8Eg\x97p\x90\x94\x90\xDD\x92\xE8", "\x83" "C\x83x\x83\x93\x83g\x97p \x83h\x83\x8A\x83u\x83\x8B\x8BZ\x82\xE2\x82\xE7\x82\xEA\x89\xF1\x90\x94\x90\xDD\x92\xE8", "\x83" "C\x83x\x83\x93\x83g\x97p \x83" "f\x83" "B\x83t\x83" "F\x83\x93\x83X\x8BZ\x82\xE2\x82\xE7\x82\xEA\x89\xF1\x90\x94\x90\xDD\x92\xE8",
    // イベント用 失点設定
    "\x83" "C\x83x\x83\x93\x83g\x97p \x8E\xB8\x93_\x90\xDD\x92\xE8"};
// 普 / 良 / 悪
const char* const kCondName[3] = {"\x95\x81", "\x97\xC7", "\x88\xAB"};

// Tests the trigger state, used for actions that should happen once per push; repeat below tests
// the repeat state, used for moving cursors and stepping values.
bool press(int mask) { return UtilityKit::isPad(0, mask, UtilityKit::PADSTATE_TRG); }
bool repeat(int mask) { return UtilityKit::isPad(0, mask, UtilityKit::PADSTATE_REP); }

// v stepped by d within lo..hi, wrapping at both ends.
int wrap(int v, int d, int lo, int hi) {
    // This is not a modulo: a result beyond one end lands exactly on the other end. With 0..3, 3 +
    // 1 gives 0 and 0 - 1 gives 3. A start value already far above hi goes to lo even when
    // stepping down.
    v += d;
    if (v > hi) return lo;
    if (v < lo) return hi;
    return v;
}

// Returns a reference into the user save data, so an assignment through it changes the save work
// at once.
SV_TEAM_MEMBER& member(int row) { return g_Savedata_Usr.team.member[row]; }

// An id of 0 or less, or one without a master record, gives an empty string, so callers can print
// the result directly.
const char* player_name(int id) {
    const PLAYER_DEF* d = id > 0 ? GetPlayerDefMaster(id) : nullptr;
    return d != nullptr ? NameTblGet(d->name_no.get()) : "";
}

// The coach and manager ids come from two separate runs of game parameter words, 246 to 254 and
// 256 to 263. mainChar uses this to keep staff out of the player slots.
bool is_staff(int id) {
    for (int k = 0; k < kCoachNum; k++)
        if (id == GameParam(kCoachList + k)) return true;
    for (int k = 0; k < kManagerNum; k++)
        if (id == GameParam(kManagerList + k)) return true;
    return false;
}

// A staff id stepped through its candidate list (n entries at word `list`).
int step_staff(int id, int d, int list, int n) {
    // An id that is not in the list counts as entry 0, so the first step up gives entry 1 and the
    // first step down gives the last entry. If the id is listed twice, the later place is used.
    int at = 0;
    for (int k = 0; k < n; k++)
        if (GameParam(list + k) == id) at = k;
    return GameParam(list + wrap(at, d, 0, n - 1));
}

// The line-up's rows up to the first empty slot.
int lineup_rows() {
    // Counting stops at the first 0, so players behind a gap are not included: slots 5, 8, 0, 9
    // give 2.
    int n = 0;
    while (n < EM::MEMBERS && member(n).player.get() != 0) n++;
    return n;
}

// Colour 0 means the current text colour is kept. Otherwise the colour is set before the text and
// restored after it, so later lines are not tinted.
void line(int row, int step, const char* text, u32 colour = 0) {
    if (colour != 0) ZENSetCArgb(colour);
    disp_zen(text, kX, kY + row * step, kScale);
    if (colour != 0) ZENResCArgb();
}

}  // namespace

// ---- the program ----

namespace {
void load() {
    // The object is built in place in game work memory taken from MEMAlloc, which is why cleanup
    // returns it with MEMFree and not with delete.
    g_pClubroomDebug = new (MEMAlloc(sizeof(_stClubroomDebug), 4, MEMAREA_GWORK, 26)) _stClubroomDebug;
    g_pClubroomDebug->initialize();
    EM::loadResData();
}
}  // namespace

void mpprg_clubroom_view(int step) {
    switch (step) {
    // Only registers the loader here; the work pointer stays null until load has run, and the exec
    // and draw steps check for that.
    case MAPPRG_DATASET: app_wk.loader_a = load; break;
    case MAPPRG_TOPLOOP: klvwk.flag &= ~0x2u; break;
    case MAPPRG_EXEC:
        // While a program change is pending, input is ignored, so the room cannot be requested a
        // second time during the change.
        if (app_wk.flag & APPF_MCHG || g_pClubroomDebug == nullptr) break;
        UtilityKit::setFrameRate(true);
        g_pClubroomDebug->main();
        break;
    case MAPPRG_DRAW:
        if (g_pClubroomDebug != nullptr) g_pClubroomDebug->draw();
        break;
    case MAPPRG_CLEANUP:
        EM::releaseResData();
        if (g_pClubroomDebug != nullptr) MEMFree(g_pClubroomDebug);
        // Clearing the pointer makes a later exec or draw step skip the freed work.
        g_pClubroomDebug = nullptr;
        break;
    default: break;
    }
}

// ---- the work ----

void _stClubroomDebug::initialize() {
    // Clears the whole object, so the cursor, page state and frame counter start at 0; the fields
    // with other start values must be set after this line.
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    itemNum = ITEMS;
    const int b = EM::getDbgBSTType(), s = EM::getDbgSSNType();
    // Restores the room type chosen on an earlier visit; a stored value outside 1..3 becomes 0,
    // unspecified. The season below is treated the same way with 1..4.
    bstType = b >= 1 && b <= 3 ? b : 0;
    ssnType = s >= 1 && s <= 4 ? s : 0;
    // Opening the viewer replaces whatever start-up mode was set before, so entering without
    // touching item 11 takes the debug branch in enterRoom.
    EM::setBstStartUpMode(BST_STARTUP_DEBUG);
}

// Angles move in steps of 3 from -180 to 177, with the "none" setting placed between -3 and 0. It
// is tested first because it is not an angle: stepping up from it gives 0, stepping down gives -3.
int _stClubroomDebug::stepFacing(int deg, int dir) {
    if (deg == FACING_NONE) return dir > 0 ? 0 : -3;
    const int n = deg + 3 * dir;
    if (n > 177) return -180;
    if (n < -180) return 177;
    // A change of sign means the step crosses the gap between -3 and 0, so it stops at "none"
    // first: 0 stepped down gives -3, the signs differ and "none" is returned. Another step down
    // then gives -3.
    if ((deg < 0) != (n < 0)) return FACING_NONE;
    return n;
}

void _stClubroomDebug::loadTestLineUp() {
    // Overwrites the line-up in the save work, including any edits made on the character page; the
    // staff ids follow below.
    for (int k = 0; k < EM::MEMBERS; k++) member(k).player = u32(kTestLineUp[k]);
    g_Savedata_Usr.team.manager = kTestManager;
    g_Savedata_Usr.team.coach = kTestCoach;
}

void _stClubroomDebug::enterRoom() {
    // Clears an earlier start map first, because room type 0 sets none below and must not inherit
    // the last choice.
    EM::resetStartMapType();
    const int su = int(EM::getBstStartUpMode());
    // 1.
    if (su >= 8 && su <= 10) {
        // These three modes lead to other programs instead of the room, so the mode is consumed
        // here and the room type, season and flags are left untouched.
        EM::resetBstStartUpMode();
        MCHGSet(2, su == 8 ? 25 : su == 9 ? 26 : 23, 3);
        return;
    }
    // 2.
    if (bstType == 1) EM::setStartMapType(0), EM::setRoomType(0);
    else if (bstType == 2) EM::setStartMapType(0), EM::setRoomType(1);
    else if (bstType == 3) EM::setStartMapType(1);
    // Stored even when it is 0, so the next initialize shows the same choice again.
    EM::setDbgBSTType(bstType);
    if (ssnType >= 1 && ssnType <= 4) {
        // The menu counts seasons from 1 because 0 is unspecified, while the manager counts from
        // 0: choice 3 (autumn) sets season 2. Choice 0 skips both calls and leaves the season as
        // it is.
        EM::setSeason(ssnType - 1);
        EM::setDbgSSNType(ssnType);
    }
    // Only the debug start raises this block of save flags, and it then clears the mode. The other
    // modes that reach this point stay set when the room is entered.
    if (su == BST_STARTUP_DEBUG) {
        for (int f : {3277, 3278, 3279, 3280, 3283, 3284}) Savedata_SetFlag(f, true);
        // The ranges include both ends and leave gaps: flags 3285 and 3343, for example, are not
        // changed.
        for (int f = 3286; f <= 3303; f++) Savedata_SetFlag(f, true);
        for (int f = 3337; f <= 3342; f++) Savedata_SetFlag(f, true);
        for (int f = 3344; f <= 3378; f++) Savedata_SetFlag(f, true);
        EM::resetBstStartUpMode();
    }
    EM::setDbgIn(true);
    // The map label is asked for last, after the start map, room type and season have been
    // written.
    MCHGSet(4, EM::getMapLabel(), 3);
}

int _stClubroomDebug::main() {
    frame++;
    // A shortcut that works from the list and from any page: it jumps to the confirmation of item
    // 11. Returning here means the room is entered only by a further press on a later frame.
    if (press(0x2000)) {
        item = 11, detail = 1;
        return 0;
    }
    if (detail == 0) {
        // The chain handles one input per frame, with cursor movement ahead of opening a page and
        // changing a value.
        if (repeat(0x800)) item = wrap(item, -1, 0, itemNum - 1);
        else if (repeat(0x400)) item = wrap(item, 1, 0, itemNum - 1);
        else if (press(0x10)) detail = 1, row = 0, column = 0;
        else {
            const int d = repeat(0x100) ? -1 : repeat(0x200) ? 1 : 0;
            if (d == 0) return 0;
            // Items 6, 7 and 8 have no case because their values are edited on their own pages.
            switch (item) {
            // -1 stands for no placement set, which also closes the placement page to editing.
            case 0: EM::setDbgPossetNo(wrap(EM::getDbgPossetNo(), d, -1, EM::POSSET_NUM - 1)); break;
            case 1: bstType = wrap(bstType, d, 0, 3); break;
            case 2: ssnType = wrap(ssnType, d, 0, 4); break;
            // The manager hands out a pointer to its setting, so the new value is written in
            // place; -1 is the lowest choice. The next two items work alike.
            case 3: *EM::getForceActPlayer() = wrap(*EM::getForceActPlayer(), d, -1, EM::ACTION_MAX - 1); break;
            case 4: *EM::getForceActKantoku() = wrap(*EM::getForceActKantoku(), d, -1, EM::ACTION_MAX - 1); break;
            case 5: *EM::getForceActManager() = wrap(*EM::getForceActManager(), d, -1, EM::ACTION_MAX - 1); break;
            case 9: EM::setForceCharRotationDeg(stepFacing(EM::getForceCharRotationDeg(), d)); break;
            case 10: EM::setDbgTableOnObject(wrap(EM::getDbgTableOnObject(), d, -1, 8)); break;
            // The range -2..10 must stay in step with the 13 entries of kStartUpName.
            case 11: EM::setBstStartUpMode(BST_STARTUP(wrap(int(EM::getBstStartUpMode()), d, -2, 10))); break;
            default: break;
            }
        }
        return 0;
    }
    // Leaving is checked before the page runs, so the page does not edit anything in the frame
    // that closes it.
    if (press(0x20)) {
        detail = 0;
        return 0;
    }
    switch (item) {
    case 6: mainChposSetting(); break;
    case 7: mainChar(); break;
    case 8: mainYouso(); break;
    case 11:
        // The only path that returns 1; the caller in this program does not use the result.
        if (press(0x10)) {
            enterRoom();
            return 1;
        }
        break;
    default: break;
    }
    return 0;
}

// ---- character placement ----

void _stClubroomDebug::mainChposSetting() {
    const int set = EM::getDbgPossetNo();
    const int rows = lineup_rows();
    // Without a placement set there are no positions to assign, and with an empty line-up the wrap
    // of the row would have no valid range.
    if (set < 0 || rows == 0) return;
    if (repeat(0x800)) row = wrap(row, -1, 0, rows - 1);
    else if (repeat(0x400)) row = wrap(row, 1, 0, rows - 1);
    const stRoomIdx* idx = EM::getCharPosIdxTbl(set);
    // A missing index entry counts as 0 positions, which reduces the range below to -1 alone, no
    // position.
    const int count = idx != nullptr ? idx->count.get() : 0;
    // The position is an index within the set, not in the whole position table; idx->first is
    // added when the table is read.
    int pos = EM::getDbgCharPosDataPosIdx(row), mode = EM::getDbgCharPosDataMode(row);
    if (repeat(0x100)) pos = wrap(pos, -1, -1, count - 1);
    else if (repeat(0x200)) pos = wrap(pos, 1, -1, count - 1);
    // the modes a position allows: 1 a pair action's second, 2 the first four places
    const auto allowed = [&](int m) {
        // Mode 0 is accepted at every position, which guarantees that the search below ends on an
        // allowed mode.
        if (m == 0) return true;
        if (m == 1) {
            // The lambda captures by reference, so it tests the position as already stepped in
            // this frame.
            const stRoomCharPos* p = idx != nullptr ? EM::getCharPosTbl(idx->first.get() + pos) : nullptr;
            return p != nullptr && EM::isPairPosAct(p->type.get());
        }
        return pos >= 0 && pos <= 3;
    };
    const int d = press(0x10) ? 1 : press(0x80) || repeat(0x80) ? -1 : 0;
    if (d != 0)
        for (int k = 0; k < 3; k++) {
            // Three steps cover the full cycle of modes, skipping refused ones. At position 7
            // without a pair action, stepping up from 0 refuses 1 and 2 and comes back to 0.
            mode = wrap(mode, d, 0, 2);
            if (allowed(mode)) break;
        }
    // an invalid position stores none, alone
    if (pos < 0 || pos >= count) pos = -1, mode = 0;
    else if (!allowed(mode)) mode = 0;
    // Written every frame, even without input, so just moving the cursor to a row corrects a
    // stored position or mode that the current set does not allow.
    EM::setDbgCharPosData(row, pos, mode);
}

// ---- characters ----

void _stClubroomDebug::mainChar() {
    if (press(0x4)) loadTestLineUp();
    if (repeat(0x800)) row = wrap(row, -1, 0, ROWS - 1);
    else if (repeat(0x400)) row = wrap(row, 1, 0, ROWS - 1);
    else if (repeat(0x100)) column = wrap(column, -1, 0, CHAR_COLUMNS - 1);
    else if (repeat(0x200)) column = wrap(column, 1, 0, CHAR_COLUMNS - 1);
    const int d = press(0x10) ? 1 : press(0x80) || repeat(0x80) ? -1 : 0;
    if (d == 0) return;
    SV_TEAM_INFO& team = g_Savedata_Usr.team;
    // Rows from MEMBERS on are staff: 16 is the coach and the next one the manager. They have only
    // an id to edit, so the other columns do nothing.
    if (row >= EM::MEMBERS) {
        if (column != 0) return;
        if (row == 16) team.coach = step_staff(team.coach.get(), d, kCoachList, kCoachNum);
        else team.manager = step_staff(team.manager.get(), d, kManagerList, kManagerNum);
        return;
    }
    SV_TEAM_MEMBER& m = member(row);
    const int id = int(m.player.get());
    switch (column) {
    case 0: {
        int n = id;
        // Keeps stepping past staff ids. Stepping up from 411 goes to 1, so 0, the empty slot, is
        // a candidate only when stepping down from 1; the next step down from 0 gives 411.
        do {
            n += d;
            if (n < 0) n = kPlayerMax;
            else if (n > kPlayerMax) n = 1;
        } while (is_staff(n));
        m.player = u32(n);
        break;
    }
    case 1: {
        // An empty slot or an id beyond the player records has no record to hold a condition.
        if (id <= 0 || id >= int(SAVEDATA_PLAYERS)) break;
        be<u32>& f = g_Savedata_Usr.player[id].flag;
        const u32 c = f.get() & 3u;
        // The direction is ignored: either button moves 0 to 1, 1 to 2 and anything else to 0. The
        // condition belongs to the player's record, so two slots with the same id share it.
        const u32 next = c == 0 ? 1u : c == 1 ? 2u : 0u;  // 普, 良, 悪
        // Replaces only the two lowest bits and keeps the player's other flags.
        f = (f.get() & ~3u) | next;
        break;
    }
    // Bit 0x4 set means away, clear means home; either button flips it.
    case 2: m.flags = m.flags.get() ^ 0x4; break;
    // The editor offers teams 1 to 119. From an unset 0, a step up gives 1 and a step down gives
    // 119.
    case 3: m.body = wrap(m.body.get(), d, 1, 119); break;
    default: {
        // Columns 4 to 10 become parameters 0 to 6, each held in 0..99.
        const int p = column - 4;
        EM::setEventPlayerParam(row, p, wrap(EM::getEventPlayerParam(row, p), d, 0, 99));
        break;
    }
    }
}

// ---- event conditions ----

void _stClubroomDebug::mainYouso() {
    if (repeat(0x800)) row = wrap(row, -1, 0, YOUSO_ROWS - 1);
    else if (repeat(0x400)) row = wrap(row, 1, 0, YOUSO_ROWS - 1);
    // This page has no columns, so left and right change the value as well as the two buttons.
    const int d = press(0x10) || repeat(0x200) ? 1 : (press(0x80) || repeat(0x80) || repeat(0x100)) ? -1 : 0;
    if (row <= 8) {
        // The range -1..0 holds two values, so a step in either direction switches between no
        // trophy and gold.
        if (d != 0) EM::setTrophyClass(row, wrap(EM::getTrophyClass(row), d, -1, 0));
    } else if (row == 9) {
        if (d != 0) EM::setDbgTokkunType(wrap(EM::getDbgTokkunType(), d, -1, EM::TOKKUN_TYPES - 1));
    } else if (press(0x10)) {
        for (int t = 0; t < 9; t++) EM::setTrophyClass(t, -1);
        EM::setDbgTokkunType(-1);
    }
}

// ---- drawing ----

void _stClubroomDebug::itemLine(int i, char* out, int size) const {
    switch (i) {
    case 0: {
        const int set = EM::getDbgPossetNo();
        // [%2d/%2d]配置セット:%s
        std::snprintf(out, size, "[%2d/%2d]\x94z\x92u\x83Z\x83" "b\x83g:%s", set, EM::POSSET_NUM - 1,
                      // 未設定（通常ゲーム処理になります）
                      set < 0 ? "\x96\xA2\x90\xDD\x92\xE8\x81i\x92\xCA\x8F\xED\x83Q\x81[\x83\x80\x8F\x88\x97\x9D\x82\xC9\x82\xC8\x82\xE8\x82\xDC\x82\xB7\x81j" : EM::getChpossetName(set));
        break;
    }
    // 部室タイプ[%s]
    case 1: std::snprintf(out, size, "\x95\x94\x8E\xBA\x83^\x83" "C\x83v[%s]", kBstName[bstType & 3]); break;
    // 季節の設定[%s]
    case 2: std::snprintf(out, size, "\x8BG\x90\xDF\x82\xCC\x90\xDD\x92\xE8[%s]", kSsnName[ssnType >= 0 && ssnType <= 4 ? ssnType : 0]); break;
    // アクション強制設定プレイヤー[%d/%d]
    case 3: std::snprintf(out, size, "\x83" "A\x83N\x83V\x83\x87\x83\x93\x8B\xAD\x90\xA7\x90\xDD\x92\xE8\x83v\x83\x8C\x83" "C\x83\x84\x81[[%d/%d]", *EM::getForceActPlayer(), EM::ACTION_MAX); break;
    // アクション強制設定監督[%d/%d]
    case 4: std::snprintf(out, size, "\x83" "A\x83N\x83V\x83\x87\x83\x93\x8B\xAD\x90\xA7\x90\xDD\x92\xE8\x8A\xC4\x93\xC2[%d/%d]", *EM::getForceActKantoku(), EM::ACTION_MAX); break;
    // アクション強制設定マネージャ[%d/%d]
    case 5: std::snprintf(out, size, "\x83" "A\x83N\x83V\x83\x87\x83\x93\x8B\xAD\x90\xA7\x90\xDD\x92\xE8\x83}\x83l\x81[\x83W\x83\x83[%d/%d]", *EM::getForceActManager(), EM::ACTION_MAX); break;
    // Warns in the list itself when no placement set is chosen, since the page would then offer
    // nothing to edit.
    case 6:
        // キャラ配置設定 ***配置セットが指定されていません / キャラ配置設定
        std::snprintf(out, size, "%s", EM::getDbgPossetNo() < 0 ? "\x83L\x83\x83\x83\x89\x94z\x92u\x90\xDD\x92\xE8 ***\x94z\x92u\x83Z\x83" "b\x83g\x82\xAA\x8Ew\x92\xE8\x82\xB3\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1" : "\x83L\x83\x83\x83\x89\x94z\x92u\x90\xDD\x92\xE8");
        break;
    // キャラクターの設定変更
    case 7: std::snprintf(out, size, "\x83L\x83\x83\x83\x89\x83N\x83^\x81[\x82\xCC\x90\xDD\x92\xE8\x95\xCF\x8DX"); break;
    // イベント発生条件要素の設定
    case 8: std::snprintf(out, size, "\x83" "C\x83x\x83\x93\x83g\x94\xAD\x90\xB6\x8F\xF0\x8C\x8F\x97v\x91" "f\x82\xCC\x90\xDD\x92\xE8"); break;
    case 9: {
        const int deg = EM::getForceCharRotationDeg();
        // キャラクター向き(度)の強制設定[なし]
        if (deg == FACING_NONE) std::snprintf(out, size, "\x83L\x83\x83\x83\x89\x83N\x83^\x81[\x8C\xFC\x82\xAB(\x93x)\x82\xCC\x8B\xAD\x90\xA7\x90\xDD\x92\xE8[\x82\xC8\x82\xB5]");
        // キャラクター向き(度)の強制設定[%4d]
        else std::snprintf(out, size, "\x83L\x83\x83\x83\x89\x83N\x83^\x81[\x8C\xFC\x82\xAB(\x93x)\x82\xCC\x8B\xAD\x90\xA7\x90\xDD\x92\xE8[%4d]", deg);
        break;
    }
    // テーブル上の小物[%s]
    case 10: std::snprintf(out, size, "\x83" "e\x81[\x83u\x83\x8B\x8F\xE3\x82\xCC\x8F\xAC\x95\xA8[%s]", ClubroomItem::getFoodName(EM::getDbgTableOnObject())); break;
    case 11: {
        const int su = int(EM::getBstStartUpMode());
        char inner[160];
        // A mode outside the table shows entry 0. The number is shown one higher than the mode, so
        // mode 10 reads 11/11 and mode -1 reads 0/11.
        std::snprintf(inner, sizeof inner, "[%d/%d]%s", su + 1, 11, kStartUpName[su >= -2 && su <= 10 ? su + 2 : 0]);
        std::snprintf(out, size, "< %s >", inner);
        break;
    }
    default: out[0] = '\0'; break;
    }
}

void _stClubroomDebug::draw() {
    // One buffer serves the heading and each row in turn, so a text must be drawn before the next
    // one is formatted.
    char text[256];
    // 部室のイベント設定 　項目[%d/%d]ページ[%d/%d]
    std::snprintf(text, sizeof text, "\x95\x94\x8E\xBA\x82\xCC\x83" "C\x83x\x83\x93\x83g\x90\xDD\x92\xE8 \x81@\x8D\x80\x96\xDA[%d/%d]\x83y\x81[\x83W[%d/%d]", item, itemNum, detail + 1, 2);
    disp_zen(text, kX, kY - 48, kScale);
    // [左右で項目の変更　Ａで項目詳細へ] / [左右で項目の変更　Ｂでもどる]
    disp_zen(detail == 0 ? "[\x8D\xB6\x89" "E\x82\xC5\x8D\x80\x96\xDA\x82\xCC\x95\xCF\x8DX\x81@\x82`\x82\xC5\x8D\x80\x96\xDA\x8F\xDA\x8D\xD7\x82\xD6]" : "[\x8D\xB6\x89" "E\x82\xC5\x8D\x80\x96\xDA\x82\xCC\x95\xCF\x8DX\x81@\x82" "a\x82\xC5\x82\xE0\x82\xC7\x82\xE9]", kX, kY - 24, kScale);
    if (detail == 0) {
        for (int i = 0; i < itemNum; i++) {
            itemLine(i, text, sizeof text);
            // ＞
            if (i == item) disp_zen("\x81\x84", kX - 28, kY + i * kListStep, kScale);
            line(i, kListStep, text);
        }
        return;
    }
    switch (item) {
    case 6: drawChposSetting(); break;
    case 7: drawChar(); break;
    case 8: drawYouso(); break;
    case 11:
        // ブシツヘイキマス\n\nヨロシイカ？\n\n 
        disp_zen("\x83u\x83V\x83" "c\x83w\x83" "C\x83L\x83}\x83X\n\n\x83\x88\x83\x8D\x83V\x83" "C\x83J\x81H\n\n ", kX, kY, kScale);
        // [Ｐｒｅｓｓ Ａ] 
        if (frame % 30 < 15) disp_zen("[\x82o\x82\x92\x82\x85\x82\x93\x82\x93 \x82`] ", kX, kY + 5 * kListStep, kScale);
        // Repeats the list line of item 11, so the start-up mode about to be used is visible
        // before confirming.
        itemLine(11, text, sizeof text);
        disp_zen(text, kX, kY + 7 * kListStep, kScale);
        break;
    // なし
    default: disp_zen("\x82\xC8\x82\xB5", kX, kY, kScale); break;
    }
}

void _stClubroomDebug::drawChposSetting() {
    const int set = EM::getDbgPossetNo();
    if (set < 0) {
        // 配置セットが指定されていません
        disp_zen("\x94z\x92u\x83Z\x83" "b\x83g\x82\xAA\x8Ew\x92\xE8\x82\xB3\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1", kX, kY, kScale);
        return;
    }
    // 配置モード変更: Ａ (変更＋)　Ｘ (変更－)
    disp_zen("\x94z\x92u\x83\x82\x81[\x83h\x95\xCF\x8DX: \x82` (\x95\xCF\x8DX\x81{)\x81@\x82w (\x95\xCF\x8DX\x81|)", kX, kY - 4, kScale);
    static const char* const kMode[3] = {" ", "S", "T"};
    const int rows = lineup_rows();
    char text[256];
    for (int r = 0; r < ROWS; r++) {
        const int id = r < EM::MEMBERS ? int(member(r).player.get()) : r == 16 ? int(g_Savedata_Usr.team.coach.get())
                                                                               : int(g_Savedata_Usr.team.manager.get());
        // Follows the same limit as the cursor in mainChposSetting: slots behind the first empty
        // one are drawn as dashes even if they hold a player.
        if (r < EM::MEMBERS && (r >= rows || id == 0)) {
            std::snprintf(text, sizeof text, "#Q0[%2d] ---------------", r);
        } else {
            // Staff have no position data, so -1 and mode 0 are shown without asking the manager.
            const int pos = r < EM::MEMBERS ? EM::getDbgCharPosDataPosIdx(r) : -1;
            const int mode = r < EM::MEMBERS ? EM::getDbgCharPosDataMode(r) : 0;
            std::snprintf(text, sizeof text, "#Q0[%2d] id[%3d] posIdx[%2d %s] [%s] %s", r, id, pos, kMode[mode >= 0 && mode <= 2 ? mode : 0],
                          // 監督 / マネ
                          player_name(id), r == 16 ? "\x8A\xC4\x93\xC2" : r == 17 ? "\x83}\x83l" : "");
        }
        // →
        if (r == row) disp_zen("\x81\xA8", kX - 24, kY + (r + 1) * kDetailStep, kScale);
        line(r + 1, kDetailStep, text);
    }
}

void _stClubroomDebug::drawChar() {
    // 監督設定 / マネージャー設定
    const char* head = column != 0 ? kCharColumn[column] : row == 16 ? "\x8A\xC4\x93\xC2\x90\xDD\x92\xE8" : row == 17 ? "\x83}\x83l\x81[\x83W\x83\x83\x81[\x90\xDD\x92\xE8" : kCharColumn[0];
    std::snprintf(name, sizeof name, "%s", head);
    if (frame % 120 < 60) disp_zen(name, kX, kY - 4, kScale);
    // Ａ（変更＋）　Ｘ（変更－）
    disp_zen("\x82`\x81i\x95\xCF\x8DX\x81{\x81j\x81@\x82w\x81i\x95\xCF\x8DX\x81|\x81j", kX + 400, kY - 4, kScale);
    char text[256];
    for (int r = 0; r < ROWS; r++) {
        const int id = r < EM::MEMBERS ? int(member(r).player.get()) : r == 16 ? int(g_Savedata_Usr.team.coach.get())
                                                                               : int(g_Savedata_Usr.team.manager.get());
        // 監督 / マネ
        const char* role = r == 16 ? "\x8A\xC4\x93\xC2" : r == 17 ? "\x83}\x83l" : "";
        u32 colour = 0;
        if (r < EM::MEMBERS && id == 0) {
            // 未登録
            std::snprintf(text, sizeof text, "[%2d] id[%3d][--][%s] %s", r, id, "\x96\xA2\x93o\x98^", role);
        } else {
            int same = 0;
            // Counts the slots holding this id, the row itself included, so a result above 1 marks
            // a player entered twice and the row is coloured. Empty slots took the other branch
            // and are not marked.
            for (int k = 0; k < EM::MEMBERS; k++) same += int(member(k).player.get()) == id ? 1 : 0;
            if (r < EM::MEMBERS && same > 1) colour = 0x80404080u;
            const SV_TEAM_MEMBER* m = r < EM::MEMBERS ? &member(r) : nullptr;
            // The same bounds as in mainChar protect the record access; an id outside them is
            // shown with condition 0.
            const u32 cond = id > 0 && id < int(SAVEDATA_PLAYERS) ? g_Savedata_Usr.player[id].flag.get() & 3u : 0u;
            const int body = m != nullptr ? m->body.get() : 0;
            // Staff rows keep these zeros, because event parameters are read only for line-up
            // rows.
            int p[7] = {};
            for (int k = 0; k < 7 && r < EM::MEMBERS; k++) p[k] = EM::getEventPlayerParam(r, k);
            std::snprintf(text, sizeof text, "#Q0[%2d] id[%3d][%12s][%s][%s][%d][%s] [%2d][%2d][%2d][%2d][%2d][%2d][%2d] [%d] %s", r, id,
                          player_name(id), kCondName[cond == 1 ? 1 : cond == 2 ? 2 : 0],
                          // アウェイ / ホーム　
                          m != nullptr && (m->flags.get() & 0x4) ? "\x83" "A\x83" "E\x83" "F\x83" "C" : "\x83z\x81[\x83\x80\x81@", body,
                          body > 0 ? MatchSetting_GetDefTeamName(body) : "", p[0], p[1], p[2], p[3], p[4], p[5], p[6],
                          m != nullptr ? m->number.get() : 0, role);
        }
        // →
        if (r == row) disp_zen("\x81\xA8", kX - 24, kY + (r + 1) * kDetailStep, kScale);
        line(r + 1, kDetailStep, text, colour);
    }
    // ↓
    disp_zen("\x81\xAB", kX + 60 + column * 40, kY + 2, kScale);
}

void _stClubroomDebug::drawYouso() {
    // 「部室イベント要素の設定」
    disp_zen("\x81u\x95\x94\x8E\xBA\x83" "C\x83x\x83\x93\x83g\x97v\x91" "f\x82\xCC\x90\xDD\x92\xE8\x81v", kX, kY - 4, kScale);
    char text[160];
    for (int r = 0; r < YOUSO_ROWS; r++) {
        if (r <= 8) {
            // 0 is gold and 1 platinum; any other value, such as the -1 of the reset, reads as not
            // owned.
            const int c = EM::getTrophyClass(r);
            // 第%d大会トロフィー [%s] / ゴールド / プラチナ / 持ってない
            std::snprintf(text, sizeof text, "\x91\xE6%d\x91\xE5\x89\xEF\x83g\x83\x8D\x83t\x83" "B\x81[ [%s]", r + 1, c == 0 ? "\x83S\x81[\x83\x8B\x83h" : c == 1 ? "\x83v\x83\x89\x83`\x83i" : "\x8E\x9D\x82\xC1\x82\xC4\x82\xC8\x82\xA2");
        } else if (r == 9) {
            // -1 means none chosen, so the name index is the type plus 1: type 0 shows entry 1,
            // and a type outside 0..8 shows entry 0.
            const int k = EM::getDbgTokkunType();
            // 特訓直後 [%s]
            std::snprintf(text, sizeof text, "\x93\xC1\x8CP\x92\xBC\x8C\xE3 [%s]", kTokkunName[k >= 0 && k <= 8 ? k + 1 : 0]);
        } else {
            // リセット
            std::snprintf(text, sizeof text, "\x83\x8A\x83Z\x83" "b\x83g");
        }
        // ＞
        if (r == row && frame % 60 < 15) disp_zen("\x81\x84", kX - 28, kY + (r + 1) * kDetailStep, kScale);
        line(r + 1, kDetailStep, text);
    }
}
