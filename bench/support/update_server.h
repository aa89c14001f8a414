// A benchmark server on a loopback port: it answers every framebuffer update request at
// once (or at a set rate) with a change of its screen (see screens.h), so that a client takes updates as fast
// as it can handle them, and it counts the requests.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>

#include "support/screens.h"

class TNUpdateServer {
public:
    virtual ~TNUpdateServer() = default;
    // False when it could not listen.
    virtual bool start() = 0;
    // Ends the server and every client connection (bounded: at most a few seconds).
    virtual void stop() = 0;
    // The port on 127.0.0.1 (at or above 5900: lower ones read as display numbers).
    virtual int port() const = 0;
    // Framebuffer update requests received so far, from all clients.
    virtual long updateRequests() const = 0;
    // What each following request gets; set while no client is taking updates.
    virtual void setChange(TNScreenChange change) = 0;
    // Answers at most `perSecond` requests a second (0: each at once); set while no client
    // is taking updates.
    void setMaxRate(int perSecond) { maxRate = perSecond; }

protected:
    // On the server's thread, before an answer: waits until it is due under the rate set.
    void waitForAnswerSlot()
    {
        const int rate = maxRate;
        if (rate <= 0)
            return;
        const auto now = std::chrono::steady_clock::now();
        if (nextAnswer > now)
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(nextAnswer - now,
                                                                                     std::chrono::seconds(1)));
        nextAnswer = std::max(now, nextAnswer) + std::chrono::microseconds(1000000 / rate);
    }

private:
    std::atomic<int> maxRate{0};
    std::chrono::steady_clock::time_point nextAnswer; // the server's thread only
};
