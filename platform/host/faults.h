// Fault injection: makes the next N calls of a platform function fail with a given result.
// Command line: --fault NAME=VALUE[@frameF][xN]. With @frameF the fault is active from frame F for
// N frames; without it, for the next N calls. Without xN it lasts until the end of the run. A name
// given several times keeps every window; the first active one, in the order given, answers.
#pragma once
#include <cstdio>
#include <string>
#include "platform/types.h"

struct HostFaultName {
    const char* name;
    const char* help;
};

// Every fault name, by family (dvd., nand., wpad., ...), for --help-faults.
const HostFaultName* hostFaultNames(int* count);
bool hostFaultKnown(const std::string& name);
void hostFaultsPrintHelp(FILE* out);

// Tests: the next `calls` calls of `name` fail with `value` (calls < 0: until cleared); replaces
// every window of the name.
void hostFaultSet(const std::string& name, s32 value, int calls = 1);
// Adds a window active from frame `fromFrame` for `frames` frames (frames < 0: until the end).
void hostFaultSetAtFrame(const std::string& name, s32 value, int fromFrame, int frames);
void hostFaultClear(const std::string& name);
void hostFaultsClearAll();

// Parses one --fault argument and adds its window; false with the reason in *err (a number that
// does not fit its field is refused).
bool hostFaultParse(const std::string& arg, std::string* err);

// The current frame (the retrace counter), for faults tied to frames.
void hostFaultsSetFrame(int frame);

// Stand-ins: true when `name` fails this call; *value gets the result to report. Each true result
// of a call-counted fault uses up one call.
bool hostFaultTake(const char* name, s32* value);
// The same without using up a call.
bool hostFaultPeek(const char* name, s32* value);
