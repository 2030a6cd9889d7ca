// What the online library stand-in's own files share.
#pragma once

// The service's address when the command line names none.
extern const char* const kDwcDefaultService;
