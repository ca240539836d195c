/*
 * Tests PostToMainThread with functions of two, three and four parameters, posted from a worker
 * thread and run on the test thread while it drives its message loop. Note records each call's
 * text and thread id into the global list, which the fixture points at its own vector and brackets
 * with dispatcher Init and UnInit. The test checks call order, the running thread, and that the
 * tasks hold copies of their arguments and keep the Subject alive until they have run.
 */
#include "thread/MainThreadTask.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/MessageLoop.h"
#include "platform/ThreadIds.h"

namespace {

using namespace std::chrono_literals;

struct Call {
    std::string what;
    uint32_t threadId;
};

// Set by the fixture; the posted functions carry no context pointer of their own.
std::vector<Call>* g_calls = nullptr;

void Note(std::string what)
{
    g_calls->push_back(Call{std::move(what), platform::CurrentThreadId()});
}

class Subject : public CRefThreadSafeBase<Subject> {
public:
    explicit Subject(int& deletions) : deletions_(deletions) {}
    int id = 0;

private:
    friend class CRefThreadSafeBase<Subject>;
    ~Subject() { ++deletions_; }
    int& deletions_;
};

// The shapes the installer posts.
void OnProgress(CRefPtr<Subject> subject, unsigned int bytes)
{
    Note("progress " + std::to_string(subject->id) + " " + std::to_string(bytes));
}

int OnHeader(const CRefPtr<Subject>& subject, int code, const std::string& header)
{
    Note("header " + std::to_string(subject->id) + " " + std::to_string(code) + " " + header);
    return 1;  // ignored
}

void OnLookup(int code, void* context, const std::string& domain, const std::string& addresses)
{
    // Prints only whether the pointer was null, so the expected text does not depend on an
    // address.
    Note("lookup " + std::to_string(code) + " " + std::to_string(context != nullptr) + " " + domain + " " +
         addresses);
}

void OnCommandDone(void* userData, const std::string& body, int type, int code)
{
    Note("done " + std::to_string(userData == nullptr) + " " + body + " " + std::to_string(type) + ":" +
         std::to_string(code));
}

class PostToMainThreadTest : public ::testing::Test {
protected:
    PostToMainThreadTest()
    {
        g_calls = &calls_;
        MainThreadDispatcher::Init();
    }
    ~PostToMainThreadTest() override
    {
        MainThreadDispatcher::UnInit();
        g_calls = nullptr;
    }

    std::vector<Call> calls_;
};

TEST_F(PostToMainThreadTest, CarriesCopiesOfTwoThreeOrFourValuesToTheMainThreadInOrder)
{
    int deletions = 0;
    int context = 0;
    std::thread([&] {
        CRefPtr<Subject> subject(new Subject(deletions));
        subject->id = 9;
        std::string header = "Content-Length: 5";
        std::string domain = "example.test";
        PostToMainThread(&OnProgress, subject, 1024u);
        PostToMainThread(&OnHeader, subject, 206, header);
        // The address list is a string literal, carried as a copy inside the task for the
        // std::string parameter.
        PostToMainThread(&OnLookup, 0, static_cast<void*>(&context), domain, "127.0.0.2;127.0.0.3");
        PostToMainThread(&OnCommandDone, nullptr, std::string("body"), 4, 404);
        // The tasks hold copies: changing the originals changes nothing.
        header = "changed";
        domain = "changed";
        subject->id = 9;
    }).join();
    EXPECT_TRUE(calls_.empty());
    // The worker's own reference is gone once it is joined; only the two tasks that took a
    // CRefPtr<Subject> still hold the object.
    EXPECT_EQ(deletions, 0);  // the tasks keep the subject alive

    ASSERT_TRUE(platform::RunLoopUntil([&] { return calls_.size() == 4; }, 10s));
    const std::vector<std::string> expected = {
        "progress 9 1024",
        "header 9 206 Content-Length: 5",
        "lookup 0 1 example.test 127.0.0.2;127.0.0.3",
        "done 1 body 4:404",
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(calls_[i].what, expected[i]);
        EXPECT_EQ(calls_[i].threadId, platform::CurrentThreadId());
    }
    // After all four tasks ran, their references are released and the Subject has been deleted
    // exactly once.
    EXPECT_EQ(deletions, 1);
}

}  // namespace
