#pragma once
// MainThreadTask2/3/4 and PostToMainThread: carry a callback and its
// values from any thread to the main thread.
//
// Contract
// - The templates take their parameters in pairs, one pair per value: the
//   type in which the value is stored, then the type with which it is
//   passed to the callback (a class type as a const reference, a scalar by
//   value), and last the callback's return type (ignored; void by
//   default). The task stores copies of the values; Run() calls the
//   callback with them once, on the main thread.
// - A value that is a CRefPtr keeps its object alive until the task is
//   deleted, i.e. at least until the callback has run.
// - PostToMainThread(callback, values...) with 2, 3 or 4 values: any
//   thread. Builds the matching task from copies of the values (stored as
//   the callback's parameter types without reference and const), posts it
//   with MainThreadDispatcher::RunTask as invoker, and drops its own
//   reference. It never runs the callback itself; the callback runs later
//   on the main thread, after the tasks posted before it, or never when the
//   dispatcher is shut down (see MainThreadDispatcher).

#include <type_traits>
#include <utility>

#include "thread/CRefPtr.h"
#include "thread/MainThreadDispatcher.h"
#include "thread/MainThreadTaskBase.h"

template <class S1, class P1, class S2, class P2, class R = void>
class MainThreadTask2 final : public MainThreadTaskBase {
public:
    using Callback = R (*)(P1, P2);

    template <class A1, class A2>
    MainThreadTask2(Callback callback, A1&& v1, A2&& v2)
        : callback_(callback), value1_(std::forward<A1>(v1)), value2_(std::forward<A2>(v2))
    {
    }

    void Run() override { callback_(value1_, value2_); }

private:
    ~MainThreadTask2() override = default;

    Callback callback_;
    S1 value1_;
    S2 value2_;
};

template <class S1, class P1, class S2, class P2, class S3, class P3, class R = void>
class MainThreadTask3 final : public MainThreadTaskBase {
public:
    using Callback = R (*)(P1, P2, P3);

    template <class A1, class A2, class A3>
    MainThreadTask3(Callback callback, A1&& v1, A2&& v2, A3&& v3)
        : callback_(callback),
          value1_(std::forward<A1>(v1)),
          value2_(std::forward<A2>(v2)),
          value3_(std::forward<A3>(v3))
    {
    }

    void Run() override { callback_(value1_, value2_, value3_); }

private:
    ~MainThreadTask3() override = default;

    Callback callback_;
    S1 value1_;
    S2 value2_;
    S3 value3_;
};

template <class S1, class P1, class S2, class P2, class S3, class P3, class S4, class P4, class R = void>
class MainThreadTask4 final : public MainThreadTaskBase {
public:
    using Callback = R (*)(P1, P2, P3, P4);

    template <class A1, class A2, class A3, class A4>
    MainThreadTask4(Callback callback, A1&& v1, A2&& v2, A3&& v3, A4&& v4)
        : callback_(callback),
          value1_(std::forward<A1>(v1)),
          value2_(std::forward<A2>(v2)),
          value3_(std::forward<A3>(v3)),
          value4_(std::forward<A4>(v4))
    {
    }

    void Run() override { callback_(value1_, value2_, value3_, value4_); }

private:
    ~MainThreadTask4() override = default;

    Callback callback_;
    S1 value1_;
    S2 value2_;
    S3 value3_;
    S4 value4_;
};

template <class P>
using MainThreadStored = std::remove_cvref_t<P>;

template <class R, class P1, class P2, class A1, class A2>
void PostToMainThread(R (*callback)(P1, P2), A1&& v1, A2&& v2)
{
    using Task = MainThreadTask2<MainThreadStored<P1>, P1, MainThreadStored<P2>, P2, R>;
    const CRefPtr<MainThreadTaskBase> task(new Task(callback, std::forward<A1>(v1), std::forward<A2>(v2)));
    MainThreadDispatcher::Post(&MainThreadDispatcher::RunTask, task);
}

template <class R, class P1, class P2, class P3, class A1, class A2, class A3>
void PostToMainThread(R (*callback)(P1, P2, P3), A1&& v1, A2&& v2, A3&& v3)
{
    using Task = MainThreadTask3<MainThreadStored<P1>, P1, MainThreadStored<P2>, P2, MainThreadStored<P3>, P3, R>;
    const CRefPtr<MainThreadTaskBase> task(
        new Task(callback, std::forward<A1>(v1), std::forward<A2>(v2), std::forward<A3>(v3)));
    MainThreadDispatcher::Post(&MainThreadDispatcher::RunTask, task);
}

template <class R, class P1, class P2, class P3, class P4, class A1, class A2, class A3, class A4>
void PostToMainThread(R (*callback)(P1, P2, P3, P4), A1&& v1, A2&& v2, A3&& v3, A4&& v4)
{
    using Task = MainThreadTask4<MainThreadStored<P1>, P1, MainThreadStored<P2>, P2, MainThreadStored<P3>, P3,
                                 MainThreadStored<P4>, P4, R>;
    const CRefPtr<MainThreadTaskBase> task(
        new Task(callback, std::forward<A1>(v1), std::forward<A2>(v2), std::forward<A3>(v3), std::forward<A4>(v4)));
    MainThreadDispatcher::Post(&MainThreadDispatcher::RunTask, task);
}
