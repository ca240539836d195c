/*
 * Exercises CCurlWorkshop, which runs CCurlHttp transfers on its own thread while listener events
 * arrive on the main thread. Tests cover the order and thread of Started, Header and Done events,
 * and refusal when no multi handle exists. They also cover how AddCurl and RemoveCurl queued
 * before the first pass combine, how a running or finished transfer taken out is reported, many
 * parallel transfers, stopping with transfers in flight, and a transfer without an easy handle.
 * StalledReply keeps a request open, so removal and shutdown happen mid-flight.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "http/CCurlWorkshop.h"
#include "http/TransferFixture.h"
#include "support/HttpReply.h"

namespace {

using Workshop = TransferFixture;

// Holds the headers back for ten minutes, far longer than any test runs, so the transfer stays
// running until the test takes it out.
HttpReply StalledReply()
{
    HttpReply reply = HttpReply::Ok("never");
    reply.stallBeforeHeaders = std::chrono::minutes(10);
    return reply;
}

TEST_F(Workshop, ReportsStartedHeaderAndDoneInOrderOnTheMainThread)
{
    server_.Script("/a", HttpReply::Ok("hello"));
    workshop_.StartThread();
    const CRefPtr<CCurlHttp> transfer = MakeTransfer("/a");
    ASSERT_TRUE(workshop_.AddCurl(transfer));

    ASSERT_TRUE(RunUntilEvent(transfer, Kind::Done));
    EXPECT_EQ(KindsOf(transfer), (std::vector<Kind>{Kind::Started, Kind::Header, Kind::Done}));
    for (const TransferEvent& event : EventsOf(transfer)) {
        // Every event is delivered on the main thread, though the transfer runs on the workshop
        // thread.
        EXPECT_EQ(event.thread, mainThread_);
    }
    const std::vector<TransferEvent> events = EventsOf(transfer);
    EXPECT_EQ(events[1].value, 200);
    EXPECT_EQ(events[1].headers.Get(L"Content-Length").string(), L"5");
    EXPECT_EQ(events[2].value, 0);
    EXPECT_EQ(Body(transfer), "hello");
    EXPECT_EQ(transfer->StatusCode(), 200);
    // PrimaryIp gives the address libcurl connected to on the local server.
    EXPECT_EQ(transfer->PrimaryIp(), "127.0.0.1");
}

TEST_F(Workshop, RefusesTransfersWithoutAMultiHandle)
{
    // A workshop never initialised, or initialised and then uninitialised, refuses both add and
    // remove by returning false.
    CCurlWorkshop fresh;
    const CRefPtr<CCurlHttp> transfer = MakeTransfer("/a");
    EXPECT_FALSE(fresh.AddCurl(transfer));
    EXPECT_FALSE(fresh.RemoveCurl(transfer));

    fresh.Init();
    fresh.UnInit();
    EXPECT_FALSE(fresh.AddCurl(transfer));
    EXPECT_FALSE(fresh.RemoveCurl(transfer));
}

// Both orders are queued before the thread's first pass.
TEST_F(Workshop, AddThenRemoveBeforeThePassNeverStartsAndReleasesTheHandle)
{
    server_.Script("/a", HttpReply::Ok("hello"));
    const CRefPtr<CCurlHttp> transfer = MakeTransfer("/a");
    // Adding and then removing before StartThread cancels out: no request is sent, only Removed is
    // posted, and the easy handle is released.
    ASSERT_TRUE(workshop_.AddCurl(transfer));
    ASSERT_TRUE(workshop_.RemoveCurl(transfer));
    workshop_.StartThread();

    ASSERT_TRUE(RunUntilEvent(transfer, Kind::Removed));
    workshop_.StopThread(CSimpleThread::kInfinite);
    // StopThread followed by DrainPosted delivers every event the thread posted before the lists
    // are compared.
    DrainPosted();
    EXPECT_EQ(KindsOf(transfer), (std::vector<Kind>{Kind::Removed}));
    EXPECT_EQ(transfer->EasyHandle(), nullptr);
    EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(Workshop, RemoveThenAddBeforeThePassRunsTheTransferNormally)
{
    server_.Script("/a", HttpReply::Ok("hello"));
    const CRefPtr<CCurlHttp> transfer = MakeTransfer("/a");
    // Removing a transfer that was never added still returns true. The later add wins, and the
    // transfer runs with the usual event sequence.
    ASSERT_TRUE(workshop_.RemoveCurl(transfer));
    ASSERT_TRUE(workshop_.AddCurl(transfer));
    workshop_.StartThread();

    ASSERT_TRUE(RunUntilEvent(transfer, Kind::Done));
    workshop_.StopThread(CSimpleThread::kInfinite);
    DrainPosted();
    EXPECT_EQ(KindsOf(transfer), (std::vector<Kind>{Kind::Started, Kind::Header, Kind::Done}));
    EXPECT_EQ(Body(transfer), "hello");
}

// A running transfer taken out the way a request stops it (remove, then
// deactivate), or only deactivated: one removal, no completion.
TEST_F(Workshop, RunningTransferTakenOutIsReportedRemovedOnce)
{
    server_.Script("/stall", StalledReply());
    workshop_.StartThread();
    struct Case {
        const char* name;
        bool callRemove;
    };
    // Kept alive to the end, so that no later transfer reuses an address.
    std::vector<CRefPtr<CCurlHttp>> transfers;
    for (const Case& c : {Case{"remove and deactivate", true}, Case{"deactivate only", false}}) {
        SCOPED_TRACE(c.name);
        const CRefPtr<CCurlHttp> transfer = MakeTransfer("/stall");
        transfers.push_back(transfer);
        ASSERT_TRUE(workshop_.AddCurl(transfer));
        // Waiting for Started puts the request in flight before it is taken out.
        ASSERT_TRUE(RunUntilEvent(transfer, Kind::Started));
        if (c.callRemove) {
            ASSERT_TRUE(workshop_.RemoveCurl(transfer));
        }
        transfer->Deactivate();

        ASSERT_TRUE(RunUntilEvent(transfer, Kind::Removed));
        // Draining after Removed flushes any late event, so a stray Done or a second Removed would
        // show in the list.
        DrainPosted();
        EXPECT_EQ(KindsOf(transfer), (std::vector<Kind>{Kind::Started, Kind::Removed}));
    }
}

TEST_F(Workshop, FinishedTransferRemovedLaterIsReportedDoneThenRemoved)
{
    server_.Script("/a", HttpReply::Ok("hello"));
    workshop_.StartThread();
    const CRefPtr<CCurlHttp> transfer = MakeTransfer("/a");
    ASSERT_TRUE(workshop_.AddCurl(transfer));
    ASSERT_TRUE(RunUntilEvent(transfer, Kind::Done));
    // Removing a finished transfer still posts Removed, and the earlier Done keeps its result of
    // 0.
    ASSERT_TRUE(workshop_.RemoveCurl(transfer));
    transfer->Deactivate();

    ASSERT_TRUE(RunUntilEvent(transfer, Kind::Removed));
    workshop_.StopThread(CSimpleThread::kInfinite);
    DrainPosted();
    EXPECT_EQ(KindsOf(transfer), (std::vector<Kind>{Kind::Started, Kind::Header, Kind::Done, Kind::Removed}));
    EXPECT_EQ(EventsOf(transfer)[2].value, 0);
    // Removal also released the easy handle, leaving EasyHandle null.
    EXPECT_EQ(transfer->EasyHandle(), nullptr);
}

TEST_F(Workshop, RunsManyTransfersAtOnce)
{
    // Body sizes grow by 997 per transfer, from 1000 bytes up to 1000 + 13 * 997 = 13961. Each
    // body is filled with its own letter from a to n, so a mixed-up response would show.
    constexpr int kTransfers = 14;
    workshop_.StartThread();
    std::vector<CRefPtr<CCurlHttp>> transfers;
    for (int i = 0; i < kTransfers; ++i) {
        const std::string path = "/t" + std::to_string(i);
        server_.Script(path, HttpReply::Ok(std::string(1000 + i * 997, static_cast<char>('a' + i))));
        transfers.push_back(MakeTransfer(path));
        ASSERT_TRUE(workshop_.AddCurl(transfers.back()));
    }

    // Waits until every transfer has posted Done, in whatever order they finish.
    ASSERT_TRUE(RunUntil([&] {
        for (const CRefPtr<CCurlHttp>& transfer : transfers) {
            if (Count(transfer, Kind::Done) == 0) {
                return false;
            }
        }
        return true;
    }));
    for (int i = 0; i < kTransfers; ++i) {
        SCOPED_TRACE(i);
        const CRefPtr<CCurlHttp>& transfer = transfers[static_cast<size_t>(i)];
        EXPECT_EQ(KindsOf(transfer), (std::vector<Kind>{Kind::Started, Kind::Header, Kind::Done}));
        EXPECT_EQ(Body(transfer), std::string(1000 + i * 997, static_cast<char>('a' + i)));
    }
}

TEST_F(Workshop, StopsWithTransfersInFlightAndUnInitPostsNothing)
{
    server_.Script("/stall", StalledReply());
    workshop_.StartThread();
    std::vector<CRefPtr<CCurlHttp>> transfers;
    for (int i = 0; i < 3; ++i) {
        transfers.push_back(MakeTransfer("/stall"));
        ASSERT_TRUE(workshop_.AddCurl(transfers.back()));
    }
    // The last transfer must have started and the server must have seen all three requests, so
    // each one is stalled in flight when the thread stops.
    ASSERT_TRUE(RunUntil([&] { return Count(transfers.back(), Kind::Started) > 0; }));
    ASSERT_TRUE(RunUntil([&] { return server_.Requests().size() == transfers.size(); }));

    EXPECT_TRUE(workshop_.StopThread(CSimpleThread::kInfinite));
    DrainPosted();
    // Events are counted after stopping. UnInit must post none, yet it releases every easy handle,
    // and no transfer ever reports Done.
    const size_t before = listener_.events.size();
    workshop_.UnInit();
    DrainPosted();

    EXPECT_EQ(listener_.events.size(), before);
    for (const CRefPtr<CCurlHttp>& transfer : transfers) {
        EXPECT_EQ(transfer->EasyHandle(), nullptr);
        EXPECT_EQ(Count(transfer, Kind::Done), 0u);
    }
    // After UnInit the workshop refuses new transfers.
    EXPECT_FALSE(workshop_.AddCurl(transfers.front()));
}

TEST_F(Workshop, TransferWithoutAnEasyHandleIsDroppedSilently)
{
    server_.Script("/a", HttpReply::Ok("hello"));
    // Built directly rather than through MakeTransfer, giving a transfer with no easy handle.
    const CRefPtr<CCurlHttp> bare(new CCurlHttp(&workshop_, &listener_));
    const CRefPtr<CCurlHttp> transfer = MakeTransfer("/a");
    // The bare transfer is queued first. It is dropped without any event and does not keep the
    // later transfer from running.
    ASSERT_TRUE(workshop_.AddCurl(bare));
    ASSERT_TRUE(workshop_.AddCurl(transfer));
    workshop_.StartThread();

    ASSERT_TRUE(RunUntilEvent(transfer, Kind::Done));
    DrainPosted();
    EXPECT_TRUE(EventsOf(bare).empty());
}

}  // namespace
