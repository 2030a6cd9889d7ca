// The online error: classification of library, network start-up and application errors, their
// messages, and the error dialog.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "app/mess.h"
#include "app/work.h"
#include "library/wii_debug.h"
#include "platform/dwc/dwc.h"
#include "ui/Popup.h"
#include "wifi/wifi.h"

namespace {

// Holds one shared record of the current online error and runs its dialog. ErrorCheck pulls an
// error out of DWC, while SetNETError and SetAppError enter one directly; each path turns a code
// or kind into a message, its text and a type. ExecDialogError then opens and steps a pop-up until
// it returns false, and DrawDialogError draws the one showing. The record outlives the dialog and
// is emptied by Clear.
constexpr int kLayer = 4125;
constexpr int kChoiceMessage = 2528;
constexpr int kClosingMessage = 7488;

wifi::CError gError;

// The code decides first and libType only when no range matches: 20105 gives 7491 for any library
// type, an unlisted code of type 7 gives 7503. The ranges are positive, so callers pass absolute
// values.
int code_message(s32 code, s32 libType) {
    if (code == 20100) return 7496;
    if (code == 20101) return 7492;
    if (code >= 20102 && code <= 20109) return 7491;
    if (code == 20110) return 7493;
    if (code >= 20111 && code <= 20999) return 7491;
    if (code >= 23000 && code <= 23999) return 7492;
    if (code == 29000) return 7494;
    if (code == 29001) return 7495;
    if (code >= 50000 && code <= 59999) return 7496;
    if (code == 80430) return 7497;
    if (code == 80431) return 7498;
    if (code == 80432) return 7499;
    return libType == 7 ? 7503 : libType == 6 ? 7500 : 7501;
}

void copy_message(char* text, int id) {
    if (text == nullptr) return;
    const char* m = MESSGet(1, id);
    std::snprintf(text, 512, "%s", m ? m : "");
}

// Item 0 starts empty because its text is set when the dialog opens.
cPopup* make_popup(int lines) {
    void* p = MEMAlloc(sizeof(cPopup), 16, MEMAREA_GWORK, 26);
    cPopup* pop = new (p) cPopup;
    pop->alloc(lines, kLayer);
    pop->add_item(0, "", 0);
    if (lines > 1) pop->add_item(1, kChoiceMessage, POPUP_CHOICE);
    return pop;
}

// Negating as u32 avoids signed overflow; the lowest s32 comes back unchanged, still negative.
s32 abs32(s32 v) { return v < 0 ? s32(0u - u32(v)) : v; }

}  // namespace

namespace wifi {

CError* CError::Inst() { return &gError; }

void CError::Alloc() {
    popup = make_popup(2);
    notice = make_popup(1);
}

void CError::Free() {}

void CError::Clear() {
    DWC_ClearError();
    type = 0;
    code = 0;
    lib_type = 0;
    appli = 0;
    dialog = 0;
}

s32 CError::GetErrorType(s32 errCode, s32 libType, char* out) {
    message = code_message(abs32(errCode), libType);
    copy_message(out, message);
    // Types 0 to 4 pass through, 7 becomes the fatal 6, and the rest, such as 6, become 5.
    return libType >= 0 && libType <= 4 ? libType : libType == 7 ? 6 : 5;
}

s32 CError::GetErrorType(s32 kind, char* out) {
    static const int kMessage[6] = {7480, 7481, 7482, 7483, 7486, 7487};
    static const int kType[6] = {0, 5, 5, 5, 4, 5};
    // A kind outside the tables leaves the message and text untouched.
    if (kind < 0 || kind > 5) return 0;
    message = kMessage[kind];
    copy_message(out, message);
    return kType[kind];
}

s32 CError::ErrorCheck() {
    // The first error is kept until Clear; later library errors do not replace it.
    if (type != 0) return type;
    int c = 0, t = 0;
    const int err = DWC_GetLastErrorEx(&c, &t);
    if (err == 0) {
        type = 0;
        return 0;
    }
    code = abs32(c);
    lib_type = t;
    type = GetErrorType(code, t, text);
    cprintf("DWC Error\n\tDWCError [%d]\n\tErrorCode [%d]\n\tErrorType [%d]\n", err, int(code), int(t));
    return type;
}

void CError::SetNETError(s32 errCode) {
    code = abs32(errCode);
    // A non-zero library type makes the dialog show the code above the text.
    lib_type = 6;
    GetErrorType(code, lib_type, text);
    type = 5;
    cprintf("NET Error\n\tErrorCode [%d]\n\tErrorType [%d]\n", int(code), int(type));
}

void CError::SetAppError(ERROR_TYPE_APPLI kind) {
    appli = kind;
    type = GetErrorType(s32(kind), text);
}

bool CError::ExecDialogError() {
    if (type == 0) return false;
    if (popup == nullptr || notice == nullptr) Alloc();
    cPopup* charge = type == 6 ? notice : popup;
    switch (dialog) {
    case 0:
        if (lib_type != 0) {
            char line[600];
            std::snprintf(line, sizeof line, "#x24#=%d\n%s", int(code), text);
            charge->set_itemtext(0, line);
            charge->open(0, 16);
            dialog = 1;
        } else {
            charge->set_itemtext(0, text);
            // While the match cannot be closed yet, the notice stands in; the error's text is
            // already set in its own pop-up for later.
            if (appli == ERROR_TYPE_APPLI_DISC && !can_wifi_func_close_match()) {
                notice->set_itemtext(0, kClosingMessage);
                notice->open(0, 16);
                dialog = 2;
            } else {
                charge->open(0, 16);
                dialog = 1;
            }
        }
        break;
    case 1:
        // This makes the call return false while the type stays set, so another call before Clear
        // reopens the dialog.
        if (charge->exec(0) != 0) dialog = 0;
        break;
    case 2:
        notice->exec(0);
        if (can_wifi_func_close_match()) {
            dialog = 1;
            popup->open(0, 16);
        }
        break;
    default:
        break;
    }
    return dialog != 0;
}

// The notice of a fatal error and the closing notice take no button.
int CError::DialogHelpId() const {
    if (dialog != 1 || type == 6 || popup == nullptr) return 0;
    return popup->get_selectnum_to_helpid();
}

bool CError::DrawDialogError() {
    if (dialog == 1) (type == 6 ? notice : popup)->draw();
    if (dialog == 2) notice->draw();
    return dialog != 0;
}

}  // namespace wifi
