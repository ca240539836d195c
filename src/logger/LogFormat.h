#pragma once
// LogFormat: which parts a logger puts in front of each message.
//
// Contract
// - flags is a bit set: kTimeAndTick (2) adds the local date and time and
//   the tick count, kProcessId (4) the process id, kThreadId (8) the thread
//   id. Other bits are ignored; the default -1 selects every part.
// - newLine appends "\r\n" after the message.
// - A plain value; a logger owns the one it uses (BaseLogger::SetFormat).

#include <cstdint>

struct LogFormat {
    static constexpr int32_t kTimeAndTick = 2;
    static constexpr int32_t kProcessId = 4;
    static constexpr int32_t kThreadId = 8;

    int32_t flags = -1;
    bool newLine = true;
};
