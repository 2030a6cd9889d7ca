// The match connection: match-making on its own thread, the connection's frame work, and every
// packet between the two consoles (queues, split transfers, reception).
#include "wifi/wifi_match.h"

#include <cstdio>
#include <cstring>

#include "library/klv_work.h"
#include "library/wii_debug.h"
#include "platform/dwc/dwc.h"
#include "platform/os/os.h"
#include "wifi/wifi_manager.h"

namespace wifi {

namespace {

// th_match holds this lock while it sets up the search, changes its state and runs the library's
// processing, and lets it go to sleep.
constexpr int kMutex = 7;
constexpr int kPriority = 17;
constexpr s16 KEEPALIVE = 320;    // 10 frames at the normal step
constexpr s32 UNRANKED = 99999;
constexpr s32 TYPE2_RANGE = 50;

// The own rank opens the save's ranking part (0 unranked).
s32 own_rank() {
    // Without a manager or a loaded save record the answer is 0, which MatchAccept treats as
    // unranked.
    CManager* m = gp_wifi;
    return m && m->roster.svdt ? s32(get_be32(m->roster.svdt->ranking)) : 0;
}

// An unranked player counts as the largest rank number, so two unranked players differ by 0 and
// can still meet in a range search.
s32 ranked(s32 r) { return (r > UNRANKED || r == 0) ? UNRANKED : r; }

}  // namespace

// The sum starts at byte 2 because bytes 0 and 1 hold the checksum itself. It covers the aid byte,
// so a receiver must compare it before writing the sender's AID there. Null data adds nothing.
u16 PacketChecksum(const RECV_DATA_HEADER& h, const void* data, s32 length) {
    const u8* b = reinterpret_cast<const u8*>(&h);
    u32 sum = 0;
    for (int i = 2; i < PACKET_HEADER; i++) sum += b[i];
    const u8* d = static_cast<const u8*>(data);
    for (s32 i = 0; d != nullptr && i < length; i++) sum += d[i];
    return u16(sum);
}

// Piece 0 carries only the message's header, hence the extra 1: 0 bytes need 1 piece, 1,372 need 2
// and 1,373 need 3. The 64-bit sum keeps a length near the top of s32 from overflowing.
int DivisionCount(s32 length) { return int((s64(length) + PIECE_BYTES - 1) / PIECE_BYTES + 1); }

bool MatchAccept(s32 ownRank, s32 ownMode, s32 candRank, s32 candType) {
    // A positive difference means the candidate has the larger rank number. Mode 1 refuses that on
    // the own side, and the mirrored test refuses it for a candidate of type 1. With own rank 100
    // and candidate 150 the difference is 50: within range for mode 2, refused by own mode 1.
    const s32 d = ranked(candRank) - ranked(ownRank);
    if (ownMode == 1 && d > 0) return false;
    if (candType == 1 && d < 0) return false;
    if ((ownMode == 2 || candType == 2) && (d < -TYPE2_RANGE || d > TYPE2_RANGE)) return false;
    return true;
}

// A zero mask is what marks that no transfer is under way. The data bytes and the refused fields
// stay as they are; RecvDivision reads the data after this call.
void RECV_DATA_DIVISION::Clear() {
    count = 0;
    mask = 0;
    command = sub = 0;
    std::memset(&header, 0, sizeof header);
}

bool SplitInsideSplit(const RECV_DATA_HEADER& inner) {
    const s16 command = inner.command;
    return !(inner.kind & 0x80) && (command == CMD_DIVISION || command == CMD_PIECE);
}

// A piece outside the buffer or the transfer under way is refused; so is a whole message whose
// length does not match its piece count, and a message that would itself be a split transfer
// (reassembled, it would be handed back here without end).
int RECV_DATA_DIVISION::Unite(const RECV_DATA_HEADER& h, const u8* piece) {
    // These four big-endian numbers are the head DivisionPiece writes: piece count, piece index,
    // and the message's command and sub. What the piece carries starts at byte 24.
    const s16 n = s16(get_be16(piece));
    const s16 k = s16(get_be16(piece + 2));
    const s16 cmd = s16(get_be16(piece + 4));
    const s16 sb = s16(get_be16(piece + 6));
    // These limits keep the later shift below 64 and the copy inside the buffer: the highest
    // index, 63, ends at 63 * 1,372 = 86,436 of 87,808 bytes.
    if (n < 1 || n > PIECE_MAX || k < 0 || k >= n) return -1;
    // This drops the remaining pieces of a refused transfer. Without it the next one would find an
    // empty mask and open a new transfer that never becomes whole.
    if (k > 0 && mask == 0 && refused && n == refused_count && cmd == refused_command && sb == refused_sub) return -3;
    // The piece that finds the mask empty sets the count, command and sub that the following
    // pieces must repeat.
    if (mask == 0) {
        count = n;
        command = cmd;
        sub = sb;
    } else if (cmd != command || sb != sub || n != count) {
        return -1;
    }
    if (k == 0) {
        RECV_DATA_HEADER inner;
        std::memcpy(&inner, piece + 24, sizeof inner);
        const s32 len = inner.length;
        // The first piece names such a message; the rest of it find no transfer and go without
        // a word.
        if (SplitInsideSplit(inner)) {
            // With an empty mask the count, command and sub were set by this very piece, so they
            // are undone. A transfer already under way is left alone.
            if (mask == 0) Clear();
            refused = true;
            refused_count = n, refused_command = cmd, refused_sub = sb;
            return -2;
        }
        refused = false;
        // The length is the partner's: checked against the longest transfer before any sum.
        if (len < 0 || len > DIVISION_MAX || DivisionCount(len) != n) {
            if (mask == 0) Clear();
            return -1;
        }
        header = inner;
        // The stored header still has the aid the sender wrote; the outer header's aid, set by
        // recvCallback, tells who sent it.
        header.aid = h.aid;
    } else {
        // Piece 1 holds the first message bytes, hence k - 1. The full piece is copied even at the
        // end of the message, where the sender filled it with zeros; header.length tells how much
        // counts.
        std::memcpy(data + (k - 1) * PIECE_BYTES, piece + 24, PIECE_BYTES);
    }
    mask |= u64(1) << k;
    // A shift by 64 is undefined for a 64-bit value, so 64 pieces get their own case. For 3 pieces
    // the full mask is 7. A repeated piece sets a bit already set and brings the message no nearer
    // to whole.
    const u64 full = n == 64 ? ~u64(0) : (u64(1) << n) - 1;
    return mask == full ? 1 : 0;
}

CMatch::CMatch()
    : mode(0), friend_index(-1), thread{}, thread_state(0), error(0), stop(0), inside(0), key{}, filter{}, state(0),
      own_aid(0), hosts(0), only_time(0), frame_timer(0), user_info{} {
    thread.entry = th_match;
    thread.arg = this;
    thread.stack = stack;
    thread.stack_size = sizeof stack;
    thread.priority = kPriority;
    ClearQueues();
    division[0].Clear();
    division[1].Clear();
}

void CMatch::ClearQueues() {
    for (int a = 0; a < 2; a++) {
        send_rel[a].Clear();
        send_unrel[a].Clear();
    }
}

int CMatch::StartMatch(int m, int friendIndex) {
    // A new search needs both the connection idle and the old thread gone; otherwise 1 is returned
    // and nothing changes.
    if (state != 0 || thread_state != 0) return 1;
    DWC_SetConnectionKeepAliveTime(10000);
    for (USER_INFO& u : user_info) u.nickname[0] = 0, u.connect = 0, u.status = 0, u.mode = 0;
    ClearQueues();
    division[0].Clear();
    division[1].Clear();
    ClearMatchInfo();
    // Mode 3 connects to friends and uses no key. For the other modes the key becomes MAS_ANY_0_0
    // and the filter key_str='MAS_ANY_0_0', so only players who publish the same key are found.
    if (m != 3) {
        std::snprintf(key, sizeof key, "%s_%s_%s_%d", "MAS", "ANY", "0", 0);
        std::snprintf(filter, sizeof filter, "%s='%.100s'", "key_str", key);
        cprintf("Match filster [%s]\n", filter);
    }
    mode = s8(m);
    friend_index = s16(friendIndex);
    // State, mode and friend index are set before the thread is resumed, because th_match reads
    // them at once. If creation fails the states go back to 0, or each later call would be refused
    // as busy.
    state = 1;
    thread_state = 1;
    error = 0;
    stop = 0;
    thread.state = 1;
    if (!klvCreateThread(&thread)) {
        thread.state = 0;
        thread_state = 0;
        state = 0;
        return 1;
    }
    klvResumeThread(&thread);
    return 0;
}

void CMatch::th_match(void* param) {
    CMatch* m = static_cast<CMatch*>(param);
    klvLockMutex(kMutex);
    cprintf("DWC_ConnectToAnybodyAsync\n");
    if (m->mode == 3) {
        u8 one = u8(m->friend_index);
        const u8* list = nullptr;
        int len = 32;
        // An index of 0 or more limits the search to that one roster slot; a negative one passes a
        // null list with length 32.
        if (m->friend_index >= 0) {
            list = &one;
            len = 1;
            const int slot = m->friend_index;
            u64 code = 0;
            if (gp_wifi && slot < 32) {
                const DWCFriendData& f = gp_wifi->roster.friends[slot];
                // Bytes 4 to 11 of the friend record are joined high byte first into the 64-bit
                // code for the status. Without a manager, or with a slot past the roster, the code
                // stays 0.
                for (int i = 0; i < 8; i++) code = code << 8 | f.bytes[4 + i];
            }
            wifi_change_status(code, false, -1);
        }
        klvUnlockMutex(kMutex);
        DWC_ConnectToFriendsAsync(2, list, len, 2, matchedSCCallback, m, newClientCallback, m, evalCallback, m,
                                  connectAttemptCallback, nullptr, m);
    } else {
        wifi_change_status(0, false, 300);
        // The library is handed the addresses of these two, and as statics they outlive this
        // block.
        static int rank, type;
        rank = own_rank();
        type = m->mode;
        DWC_AddMatchKeyString(0, "key_str", m->key);
        DWC_AddMatchKeyInt(0, "USER_RANK", &rank);
        DWC_AddMatchKeyInt(0, "USER_TYPE", &type);
        klvUnlockMutex(kMutex);
        DWC_ConnectToAnybodyAsync(2, 2, m->filter, matchedSCCallback, m, newClientCallback, m, evalCallback, m,
                                  connectAttemptCallback, nullptr, m);
    }
    klvLockMutex(kMutex);
    // The lock was free during the connect call, so a callback may already have moved the state to
    // 3; only a lower state is raised.
    if (m->state <= 1) m->state = 2;
    m->thread_state = 2;
    klvUnlockMutex(kMutex);
    for (;;) {
        klvLockMutex(kMutex);
        // The flag is read under the lock once per pass. The sleep comes after the unlock, so
        // other threads get their turn between passes.
        if (m->stop) {
            klvUnlockMutex(kMutex);
            break;
        }
        m->inside = 1;
        DWC_ProcessFriendsMatch();
        m->inside = 0;
        klvUnlockMutex(kMutex);
        OSSleepMilliseconds(8);
    }
    klvLockMutex(kMutex);
    m->stop = 0;
    // CloseConnection waits for this 0 and StartMatch requires it, so it is the last thing the
    // thread changes.
    m->thread_state = 0;
    klvUnlockMutex(kMutex);
}

// Reads the two keys that th_match publishes on its own side and leaves the decision to
// MatchAccept.
int CMatch::evalCallback(int index, void* param) {
    const CMatch* m = static_cast<const CMatch*>(param);
    const s32 type = DWC_GetMatchIntValue(index, "USER_TYPE", -1, 0);
    const s32 rank = DWC_GetMatchIntValue(index, "USER_RANK", -1, UNRANKED);
    return MatchAccept(own_rank(), m->mode, rank, type) ? 1 : 0;
}

void CMatch::matchedSCCallback(int err, BOOL cancel, BOOL self, BOOL isServer, int index, void* param) {
    CMatch* m = static_cast<CMatch*>(param);
    cprintf("Match err:%d, cancel:%d, self:%d isServer:%d index:%d \n", err, int(cancel), int(self),
                int(isServer), index);
    if (err == 0) {
        if (cancel == 1) return;
        u8* list = nullptr;
        const int n = DWC_GetAIDList(&list);
        const u8 me = DWC_GetMyAID();
        // Each peer gets the receive buffer of its own AID. The own AID is skipped, and AIDs from
        // 2 up have no buffer here.
        for (int i = 0; i < n; i++)
            if (list[i] != me && list[i] < 2) DWC_SetRecvBuffer(list[i], m->recv_buf[list[i]], RECV_BUFFER);
        // A later success report must not pull a full connection, state 4, back to 3.
        if (m->state <= 2) {
            m->state = 3;
            m->own_aid = s8(me);
        }
        return;
    }
    if (err == 11) cprintf("Server not found\n");
    else if (err != 24) cprintf("Match Error\n");
    // Error 24 skips only the log line; it still makes GetMatchStatus return -1 until the next
    // StartMatch.
    m->error = 1;
    CError::Inst()->ErrorCheck();
}

void CMatch::newClientCallback(int index, void*) { cprintf("New Client is connecting(idx %d)...\n", index); }
BOOL CMatch::connectAttemptCallback(u8*, void*) { return 1; }
void CMatch::suspendCallback(int result, BOOL suspend, void*) {
    if (result == 0) cprintf("<SAMPLE> suspend successfly. suspend is (%s).\n", suspend ? "TRUE" : "FALSE");
    else cprintf("suspend error! result is (%d). suspend is (%s).\n", result, suspend ? "TRUE" : "FALSE");
}
void CMatch::closeCallback(int, BOOL, BOOL, u8, int, void*) {}
void CMatch::sendCallback(int, u8, void*) {}

void CMatch::SetMatchCallback() {
    DWC_SetConnectionClosedCallback(closeCallback, this);
    DWC_SetUserSendCallback(sendCallback, this);
    DWC_SetUserRecvCallback(recvCallback, this);
}

void CMatch::RenewConnectStatus() {
    own_aid = s8(DWC_GetMyAID());
    // The own entry is -1, a reachable peer 1, any other 0. As -1 is also non-zero, the send code
    // tests for the own AID separately.
    for (int a = 0; a < 2; a++) user_info[a].connect = a == own_aid ? -1 : (DWC_IsValidAID(u8(a)) ? 1 : 0);
    hosts = u8(DWC_GetNumConnectionHost());
    frame_timer += klvwk.frame_step;
    // The time alone starts again from 0 as soon as the host count is anything but 1.
    only_time = hosts == 1 ? only_time + klvwk.frame_step : 0;
}

void CMatch::ExecMatching() {
    if (state == 0) return;
    // State 4 is tested before state 3 so that the call which moves from 3 to 4 renews the status
    // once; a second renewal would add the frame step to the timers twice.
    if (state == 4) RenewConnectStatus();
    if (state == 3) {
        RenewConnectStatus();
        // Once both hosts are in and the suspend request is accepted, the match thread is no
        // longer needed and is told to end. If the request is refused, the next call tries again.
        if (hosts == 2 && DWC_RequestSuspendMatchAsync(1, suspendCallback, this)) {
            state = 4;
            stop = 1;
            wifi_change_status(0, false, 300);
        }
    }
    if (state < 3) return;
    for (USER_INFO& u : user_info) {
        u.keepalive = s16(u.keepalive - klvwk.frame_step);
        if (u.keepalive > 0) continue;
        u.keepalive = KEEPALIVE;
        const u64 now = u64(OSGetTime());
        u8 t[8];
        // The clock value goes out high byte first, and its low 16 bits travel in the sub field as
        // well.
        for (int i = 0; i < 8; i++) t[i] = u8(now >> (56 - 8 * i));
        SendUnreliable(CMD_PING, s16(now), t, 8);
    }
    // At most one datagram per queue and peer leaves in each call, the reliable one first.
    for (int a = 0; a < 2; a++) {
        _SendData(&send_rel[a], true, a, 1);
        _SendData(&send_unrel[a], false, a, 1);
    }
}

int CMatch::CloseConnection() {
    if (state == 0) return 1;
    // While the thread is inside the library nothing is closed and 0 is returned; the caller has
    // to call again until it gets 1.
    if (inside) return 0;
    // The thread sees the flag only after taking the lock, so a caller holding that lock would
    // wait here for ever. The library is closed after the thread has ended, so the two never work
    // in it at once.
    stop = 1;
    while (thread_state != 0) OSSleepMilliseconds(8);
    DWC_CloseAllConnectionsHard();
    DWC_ProcessFriendsMatch();
    OSSleepMilliseconds(1);
    wifi_change_status(0, false, 300);
    state = 0;
    stop = 0;
    thread_state = 0;
    return 1;
}

namespace {
void send_kind(CMatch* m, u8 kind, s16 command, s16 sub, const void* data, s32 length) {
    RECV_DATA_HEADER h{};
    h.kind = kind;
    // All address bits are set; _SendDataRequest narrows them to the connected peers.
    h.aid = 0xFF;
    h.command = command;
    h.sub = sub;
    h.length = length;
    m->_SendDataRequest(&h, data);
}
}  // namespace

void CMatch::SendReliable(s16 c, s16 s, const void* d, s32 n) { send_kind(this, KIND_RELIABLE, c, s, d, n); }
void CMatch::SendUnreliable(s16 c, s16 s, const void* d, s32 n) { send_kind(this, KIND_UNRELIABLE, c, s, d, n); }
// KIND_MENU has the same low seven bits as KIND_RELIABLE, so it uses the reliable queue; its top
// bit leads the receiver to recv_command_menu.
void CMatch::SendReliableMenu(s16 c, s16 s, const void* d, s32 n) { send_kind(this, KIND_MENU, c, s, d, n); }

void CMatch::_SendDataRequest(RECV_DATA_HEADER* h, const void* data) {
    // For this command the data is a DIVISION_DESC and not message bytes, and the request is
    // turned into separate piece packets.
    if (h->command == CMD_DIVISION) {
        if ((h->kind & 0x7F) != 0x7F) sys_err_prt("wi-fi division error.");
        _SendDivisionDataRequest(h, static_cast<const DIVISION_DESC*>(data));
        return;
    }
    const s32 length = h->length;
    const s32 size = length + PACKET_HEADER;
    if (length < 0 || size > PACKET_MAX) sys_err_prt("wi-fi Send size over.");
    // The sum is taken after the other header fields are final, and the same header is then copied
    // for each peer.
    h->checksum = PacketChecksum(*h, data, length);
    const bool reliable = (h->kind & 0x7F) == 0x7F;
    for (int a = 0; a < 2; a++) {
        if (a == own_aid || user_info[a].connect == 0 || !(h->aid & (1u << a))) continue;
        SEND_BUFF* q = reliable ? &send_rel[a] : &send_unrel[a];
        if (q->count == 0) {
            q->write = q->read;
        } else {
            const int last = (q->write + SEND_SLOTS - 1) % SEND_SLOTS;
            // Packets share a datagram while they fit. With 100 bytes of data a packet takes 112,
            // so twelve fill 1,344 of 1,408 bytes and the thirteenth opens a new slot.
            if (q->size[last] + size <= PACKET_MAX) {
                u8* at = q->slot[last] + q->size[last];
                std::memcpy(at, h, PACKET_HEADER);
                if (length > 0) std::memcpy(at + PACKET_HEADER, data, size_t(length));
                q->size[last] = s16(q->size[last] + size);
                continue;
            }
        }
        if (q->count >= SEND_SLOTS) {
            // Full: one slot goes now to make room. A reliable slot is never dropped: the peer
            // would miss it for good, so the connection counts as broken.
            _SendData(q, reliable, a, 1);
            if (q->count >= SEND_SLOTS) {
                eprintf("wi-fi Send pack buffer over.\n");
                if (reliable) {
                    CError::Inst()->SetAppError(ERROR_TYPE_APPLI_OTHER);
                    continue;
                }
                // An unreliable queue that is still full loses its oldest datagram, so the newest
                // data gets through.
                q->read = s16((q->read + 1) % SEND_SLOTS);
                q->count--;
            }
        }
        std::memcpy(q->slot[q->write], h, PACKET_HEADER);
        if (length > 0) std::memcpy(q->slot[q->write] + PACKET_HEADER, data, size_t(length));
        q->size[q->write] = s16(size);
        q->write = s16((q->write + 1) % SEND_SLOTS);
        q->count++;
    }
}

int CMatch::_SendData(SEND_BUFF* q, bool reliable, int aid, int max) {
    if (user_info[aid].connect == 0) {
        // Whatever waits for a peer that is gone is dropped, so it cannot reach a later
        // connection.
        q->count = 0;
        return 1;
    }
    for (; max > 0; max--) {
        if (aid == own_aid || q->count == 0) return 0;
        const u8* slot = q->slot[q->read];
        if (reliable) {
            // A refused datagram stays at the head of the ring and is tried again on the next
            // call, which keeps the reliable order.
            if (!DWC_IsSendableReliable(u8(aid)) || !DWC_SendReliable(u8(aid), slot, q->size[q->read])) return 1;
        } else {
            DWC_SendUnreliable(u8(aid), slot, q->size[q->read]);
        }
        q->size[q->read] = 0;
        q->read = s16((q->read + 1) % SEND_SLOTS);
        q->count--;
    }
    return 0;
}

void DivisionPiece(u8* piece, const RECV_DATA_HEADER& inner, const void* message, int k) {
    const s32 length = inner.length;
    // Clearing first leaves the unused head bytes and the tail of a short last piece at zero.
    std::memset(piece, 0, PIECE_DATA);
    put_be16(piece, u16(DivisionCount(length)));
    put_be16(piece + 2, u16(k));
    put_be16(piece + 4, u16(s16(inner.command)));
    put_be16(piece + 6, u16(s16(inner.sub)));
    if (k == 0) {
        std::memcpy(piece + 24, &inner, PACKET_HEADER);
        return;
    }
    const s32 from = (k - 1) * PIECE_BYTES;
    // A message of 3,000 bytes puts 1,372 in pieces 1 and 2 and the last 256 in piece 3.
    const s32 take = length - from < PIECE_BYTES ? length - from : PIECE_BYTES;
    if (take > 0) std::memcpy(piece + 24, static_cast<const u8*>(message) + from, size_t(take));
}

void CMatch::_SendDivisionDataRequest(const RECV_DATA_HEADER*, const DIVISION_DESC* desc) {
    const s32 length = desc->inner.length;
    if (length < 0 || length > DIVISION_MAX) sys_err_prt("wi-fi Send size over.");
    const int n = DivisionCount(length);
    // Each piece packet is exactly 1,408 bytes and so takes a whole slot; the longest message
    // needs all 64 slots of the ring. The bytes are copied into the queues, so the caller's
    // message is needed only until this returns.
    for (int k = 0; k < n; k++) {
        u8 piece[PIECE_DATA];
        DivisionPiece(piece, desc->inner, desc->data, k);
        RECV_DATA_HEADER h{};
        h.kind = KIND_RELIABLE;
        h.aid = 0xFF;
        h.command = CMD_PIECE;
        h.sub = 0;
        h.length = PIECE_DATA;
        _SendDataRequest(&h, piece);
    }
}

void CMatch::RecvDivision(const RECV_DATA_HEADER* h, const void* piece) {
    if (h->aid > 1) return;
    if (piece == nullptr || h->length != PIECE_DATA) {
        wifi_reject(CMD_PIECE, "wrong payload size");
        return;
    }
    RECV_DATA_DIVISION& d = division[h->aid];
    const int r = d.Unite(*h, static_cast<const u8*>(piece));
    if (r == -2) {
        wifi_reject(CMD_PIECE, "split message inside a split message");
        return;
    }
    if (r == -3) return;
    if (r < 0) {
        wifi_reject(CMD_PIECE, "piece outside the transfer");
        return;
    }
    if (r == 0) return;
    // The header is copied because Clear wipes it.
    const RECV_DATA_HEADER inner = d.header;
    // The buffer is free before the message is handed on, so nothing it leads to finds a transfer
    // still whole; the data stays in place until the sender's next piece, which cannot come
    // before this call returns.
    d.Clear();
    if (SplitInsideSplit(inner)) {
        wifi_reject(CMD_PIECE, "split message inside a split message");
        return;
    }
    // An empty message is handed on with null data, just as recvCallback does for an ordinary
    // packet.
    void* data = inner.length > 0 ? d.data : nullptr;
    if (inner.kind & 0x80) recv_command_menu(&inner, data);
    else recv_command(&inner, data);
}

// Packets run back to back; a packet whose length leaves the datagram ends it.
void CMatch::recvCallback(u8 aid, u8* buffer, int size, void*) {
    if (aid > 1) return;
    int at = 0;
    while (size - at >= PACKET_HEADER) {
        RECV_DATA_HEADER h;
        std::memcpy(&h, buffer + at, PACKET_HEADER);
        const s32 length = h.length;
        // The length is compared with what is left after the header, not added to the position, so
        // a huge value cannot overflow the test. Once it fails, the start of the next packet is
        // unknown and the rest is dropped.
        if (length < 0 || length > size - at - PACKET_HEADER) {
            wifi_reject_length(s16(h.command), length);
            return;
        }
        u8* data = buffer + at + PACKET_HEADER;
        if (PacketChecksum(h, data, length) != h.checksum) {
            if (!wifi_reject_said(s16(h.command), "checksum mismatch", "checksum mismatch")) {
                // Only the damaged packet is skipped: its length was within the datagram, so the
                // next one can still be read.
                at += PACKET_HEADER + length;
                continue;
            }
            eprintf("wifi cmd check sub error!!!\ntype[%x] cmd[%d,%d]", unsigned(h.kind), int(s16(h.command)),
                    int(s16(h.sub)));
            cprintf("wifi cmd check sub error!!!\ntype[%x] cmd[%d,%d]", unsigned(h.kind), int(s16(h.command)),
                    int(s16(h.sub)));
        } else {
            // From here on the aid names the sender, as RecvDivision needs to pick the right
            // reassembly.
            h.aid = aid;
            if (h.kind & 0x80) recv_command_menu(&h, length > 0 ? data : nullptr);
            else recv_command(&h, length > 0 ? data : nullptr);
        }
        at += PACKET_HEADER + length;
    }
}

}  // namespace wifi
