#pragma once
// ConsoleLogger: the log sink that writes lines to the process's standard
// output.
//
// Contract
// - Disabled after construction: silent until SetEnabled(true). IsReady()
//   is true while a format is set and the logger is enabled.
// - Each line goes to file descriptor 1 as UTF-8, as it is (with its
//   "\r\n" when the format asks for one), in one write call where the
//   kernel allows it. Write errors (no terminal, a closed pipe) are
//   ignored.
// - The process-wide instance is CSingleton<ConsoleLogger>::Instance();
//   tests may construct their own. Any thread; every operation takes the
//   lock.

#include "logger/BaseLogger.h"

class ConsoleLogger : public BaseLogger {
public:
    ConsoleLogger();

    void SetEnabled(bool enabled);

protected:
    // BaseLogger
    void Output(const std::wstring& line) override;
    bool IsReady() override;

private:
    bool enabled_ = false;
};
