/*
 * Runs a scrolling shop list and the purchase of the entry under its cursor. The list holds
 * pointers into the loaded shop table, filtered by each entry's listing condition, while a
 * separate sale condition decides whether an entry can be bought. Cursor moves go through one
 * select routine that scrolls, wraps and marks rows. A purchase starts with buyOpen, which sets
 * the limit that moveQuantity and payPurchase rely on, and the cursor must stay on the same entry
 * until it is paid.
 */
#include "clubroom/ClubroomMenuItem.h"

#include <algorithm>

#include "app/savedata.h"
#include "app/work.h"
#include "library/klv_pad.h"

namespace {

constexpr int ROWS = 5;
constexpr int ITEM_NUM_MAX = 99;  // the save data's cap on a count

bool isUniform(const SHOP_ENTRY* e) { return e->kind.get() != 0; }

bool chkOpened(const SHOP_ENTRY* e, int id) {
    if (isUniform(e)) return Savedata_ChkUniformFlagFromTeamID(id, 0);
    // Items outside 0 to 31 have no flag looked up and count as open.
    if (id < 0 || id > 31) return true;
    return Savedata_ChkItemFlag(id, 0);
}

}  // namespace

bool ClubroomMenuItem::chkCondition(const SHOP_ENTRY* e, int type, int value) {
    switch (type) {
    // A negative value means the entry's own id; otherwise the condition hangs on another id of
    // the same kind.
    case 0: return chkOpened(e, value < 0 ? e->id.get() : value);
    case 1: return value < 1 || value > 24 || Savedata_ChkFlag(value);
    default: return true;
    }
}

// Not a pure query: the first time the sale condition holds, the open flag is saved, so the entry
// stays available even if the condition later fails.
bool ClubroomMenuItem::isAvailable(const SHOP_ENTRY* e) {
    const int id = e->id.get();
    if (chkOpened(e, id)) return true;
    if (!chkCondition(e, e->saleType.get(), e->saleValue.get())) return false;
    if (isUniform(e))
        Savedata_SetUniformFlagFromTeamID(id, 0, true);
    else
        Savedata_SetItemFlag(id, 0, true);
    return true;
}

int ClubroomMenuItem::ownedOf(const SHOP_ENTRY* e) {
    if (isUniform(e)) return Savedata_ChkUniformFlagFromTeamID(e->id.get(), 2) ? 1 : 0;
    return int(Savedata_GetItemNum(e->id.get()));
}

void ClubroomMenuItem::_ListRenew() {
    list.clear();
    const SHOP_ENTRY* tbl = reinterpret_cast<const SHOP_ENTRY*>(app_wk.shop_sec[1]);
    for (s32 i = 0; tbl != nullptr && i < app_wk.shop_num[1]; i++)
        if (chkCondition(&tbl[i], tbl[i].listType.get(), tbl[i].listValue.get())) list.push_back(&tbl[i]);
    entryCount = s16(list.size());
    // Counts the possible values of top: 7 entries with 5 rows give 3, so top runs from 0 to 2.
    scrollPositions = s16(std::max(0, entryCount - 4));
}

void ClubroomMenuItem::_ItemSelect(short index, short margin) {
    const int visible = std::min<int>(entryCount, ROWS);
    // Rows from margin up to f - 1 take the cursor without scrolling. With 7 entries, top 0 and
    // margin 1, index 4 is row 4 and f is 4, so top moves to 1 and the entry lands on row 3.
    const int d = index - top, f = visible - margin;
    const s16 oldTop = top, oldCursor = cursor;
    const int oldRow = cursor - top;
    if (oldRow >= 0 && oldRow < visible && rows[oldRow].mode != 0) rows[oldRow].mode = 1, rows[oldRow].alpha = 0.0f;
    if (d >= margin && d < f) {
        cursorRow = s16(d);
        rows[d].mode = 2, rows[d].alpha = 0.0f;
        const SHOP_ENTRY* e = list[size_t(index)];
        if (isAvailable(e)) {
            if (isUniform(e))
                Savedata_SetUniformFlagFromTeamID(e->id.get(), 1, true);
            else
                Savedata_SetItemFlag(e->id.get(), 1, true);
        }
    } else if (d < margin && index >= 0) {
        while (index - top < margin && top > 0) top--;
    } else if (d < margin) {
        // Stepping up from the first entry arrives here as -1 and wraps to the last.
        index = short(entryCount - 1);
        while (index - top >= f && top < scrollPositions - 1) top++;
    } else if (index >= entryCount) {
        index = 0;
        while (index - top < margin && top > 0) top--;
    } else {
        while (index - top >= f && top < scrollPositions - 1) top++;
    }
    cursor = index;
    if (top != oldTop) {
        _ItemRenew();
        // Margin 0 lets the edge rows take the cursor, so this second pass settles on a row and
        // ends the recursion.
        _ItemSelect(cursor, 0);
    } else if (cursor != oldCursor) {
        _ItemSelect(index, 0);
    }
}

bool ClubroomMenuItem::moveCursor(u32 trg, u32 rpt) {
    if (entryCount == 0 || ((rpt & PAD_UP) && (rpt & PAD_DOWN))) return false;
    // A fresh press may wrap past either end, while a held button stops there.
    if ((trg & PAD_UP) || ((rpt & PAD_UP) && cursor > 0))
        _ItemSelect(short(cursor - 1), 1);
    else if ((trg & PAD_DOWN) || ((rpt & PAD_DOWN) && cursor < entryCount - 1))
        _ItemSelect(short(cursor + 1), 1);
    else
        return false;
    return true;
}

int ClubroomMenuItem::decideMode() const {
    const SHOP_ENTRY* e = list[size_t(cursor)];
    // The order sets which answer wins: not available, then owned up to the maximum, then too few
    // points, and 5 only when none of these applies.
    if (!isAvailable(e)) return 12;
    if (ownedOf(e) >= e->max.get()) return 11;
    return Savedata_GetVelkorPoint() < e->price.get() ? 10 : 5;
}

void ClubroomMenuItem::buyOpen() {
    const SHOP_ENTRY* e = list[size_t(cursor)];
    const long room = e->max.get() - ownedOf(e);
    const long afford = Savedata_GetVelkorPoint() / e->price.get();
    // Owning 97 of 99 with points for 16 gives a limit of 2. The floor of 1 keeps the remainders
    // in moveQuantity from dividing by zero.
    quantityLimit = s16(std::max(1L, std::min(room, afford)));
    if (isUniform(e)) quantityLimit = 1;
    quantityIndex = 0;
    buyState = 1;
    purchaseFlags = 0;
}

void ClubroomMenuItem::moveQuantity(u32 trg, u32 rpt) {
    const bool right = rpt & PAD_RIGHT, left = rpt & PAD_LEFT;
    if (!right && !left) {
        if (buyState == 2) buyState = 1;
        return;
    }
    if (right && left) {
        buyState = 1;
        return;
    }
    if (quantityLimit < 2) return;
    s16 next = quantityIndex;
    if (trg & PAD_RIGHT)
        next = s16((quantityIndex + 1) % quantityLimit);
    else if (trg & PAD_LEFT)
        next = s16((quantityIndex + quantityLimit - 1) % quantityLimit);
    else if (right && quantityIndex < quantityLimit - 1)
        next = s16(quantityIndex + 1);
    else if (left && quantityIndex > 0)
        next = s16(quantityIndex - 1);
    else {
        buyState = 1;
        return;
    }
    quantityIndex = next;
    buyState = 2;
}

void ClubroomMenuItem::payPurchase() {
    // Bit 0 makes repeated calls pay only once; buyOpen clears it for the next purchase.
    if (purchaseFlags & 1) return;
    purchaseFlags |= 1;
    const SHOP_ENTRY* e = list[size_t(cursor)];
    // quantityIndex counts from 0, so index 0 buys one.
    const int n = quantityIndex + 1;
    if (isUniform(e)) {
        Savedata_SetUniformFlagFromTeamID(e->id.get(), 0, true);
        // Flag 2 is the one ownedOf reads, so the uniform then counts as owned.
        Savedata_SetUniformFlagFromTeamID(e->id.get(), 2, true);
    } else {
        Savedata_SetItemNum(e->id.get(), std::min<long>(Savedata_GetItemNum(e->id.get()) + n, ITEM_NUM_MAX));
    }
    Savedata_SubVelkorPoint(long(e->price.get()) * n);
}
