#pragma once
// CSingleton<T>: the accessor of the process-wide objects (the loggers, the
// tool thread, the download task registry).
//
// Contract
// - Instance() returns the one T of the process, constructed on the first
//   call. Concurrent first calls construct it exactly once (a function-local
//   static), and every caller receives the same, fully constructed object.
// - The object is destroyed at process exit, in reverse order of
//   construction. Using it from another object's exit-time destructor that
//   was constructed before it is a bug.
// - Any thread may call Instance(); whether T itself may be used from any
//   thread is T's contract.

template <class T>
class CSingleton {
public:
    static T& Instance()
    {
        static T instance;
        return instance;
    }

    CSingleton() = delete;
};
