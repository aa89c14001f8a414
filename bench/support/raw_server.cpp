/*
 * Runs a minimal RFB 3.8 server on the loopback address that answers every update request with one
 * raw rectangle. start binds a kernel-chosen port and runs an accept thread, which starts one
 * serve thread per connection. serve does the handshake with security type None and then answers
 * each FramebufferUpdateRequest with a box or a whole screen, optionally in timed pieces. Every
 * thread watches the shared `stopping` flag: stop sets it and joins the accept thread first, then
 * the client threads, and the 0.2-second polls and socket time-outs bound how long that takes.
 */
#include "support/raw_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Reads and writes give up when `stopping` is set: the sockets' 0.2-second time-outs let
// a thread see it.
bool tnReadAll(int fd, void* buffer, size_t length, const std::atomic<bool>& stopping)
{
    auto* p = static_cast<uint8_t*>(buffer);
    // The receive time-out makes read fail with EAGAIN every 0.2 s while the client is silent, and
    // retrying brings the loop back here to check `stopping`.
    while (length > 0 && !stopping) {
        const ssize_t got = read(fd, p, length);
        // Zero bytes means the peer closed the connection.
        if (got == 0)
            return false;
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                continue;
            return false;
        }
        p += got;
        length -= static_cast<size_t>(got);
    }
    // A stop in the middle of a read leaves bytes unread and so returns false.
    return length == 0;
}

bool tnWriteAll(int fd, const void* buffer, size_t length, const std::atomic<bool>& stopping)
{
    auto* p = static_cast<const uint8_t*>(buffer);
    while (length > 0 && !stopping) {
        // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error rather than a SIGPIPE.
        const ssize_t sent = send(fd, p, length, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                continue;
            return false;
        }
        p += sent;
        length -= static_cast<size_t>(sent);
    }
    return length == 0;
}

uint16_t tnBe16(const uint8_t* p)
{
    // For example, the bytes 0x05 0x00 give 1280.
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

// A FramebufferUpdate of one raw rectangle: its header.
void tnRectHeader(uint8_t* out, int x, int y, int w, int h)
{
    // The layout is message type 0, one padding byte, a rectangle count of 1, then x, y, w and h
    // big-endian, then encoding 0 (Raw); w = 1280 becomes the bytes 5, 0.
    const uint8_t header[16] = {0, 0, 0, 1,
                                static_cast<uint8_t>(x >> 8), static_cast<uint8_t>(x & 255),
                                static_cast<uint8_t>(y >> 8), static_cast<uint8_t>(y & 255),
                                static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w & 255),
                                static_cast<uint8_t>(h >> 8), static_cast<uint8_t>(h & 255),
                                0, 0, 0, 0};
    memcpy(out, header, sizeof(header));
}

} // namespace

TNRawServer::~TNRawServer()
{
    stop();
}

bool TNRawServer::start()
{
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0)
        return false;
    int yes = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port stays 0, so bind takes an ephemeral port, which getsockname then reads back.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    // The kernel's ephemeral ports are all above 5900.
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(listener, 128) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(listener);
        return false;
    }
    listenPort = ntohs(address.sin_port);
    // Cleared before the accept thread starts, or its loop would end at once.
    stopping = false;
    acceptor = std::thread([this, listener] { accept(listener); });
    return true;
}

void TNRawServer::stop()
{
    // The acceptor is joined first so that no client thread is added after the list is taken
    // below.
    stopping = true;
    if (acceptor.joinable())
        acceptor.join();
    std::vector<std::thread> ending;
    {
        std::lock_guard<std::mutex> hold(clientsLock);
        ending.swap(clients);
    }
    // Each sees the flag within its sockets' time-outs.
    for (std::thread& client : ending)
        client.join();
}

void TNRawServer::accept(int listener)
{
    while (!stopping) {
        pollfd in{listener, POLLIN, 0};
        // The 200 ms limit lets the loop see `stopping` even when nobody connects.
        if (poll(&in, 1, 200) <= 0)
            continue;
        const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        int one = 1;
        // Without TCP_NODELAY, small answers such as a box could be held back waiting to be
        // coalesced.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        std::lock_guard<std::mutex> hold(clientsLock);
        // The thread is kept so that stop can join it.
        clients.emplace_back([this, fd] { serve(fd); });
    }
    close(listener);
}

void TNRawServer::serve(int fd)
{
    // These time-outs are what let tnReadAll and tnWriteAll notice `stopping` on an idle or
    // blocked socket.
    timeval timeout{0, 200000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
    auto readAll = [&](void* buffer, size_t length) { return tnReadAll(fd, buffer, length, stopping); };
    auto writeAll = [&](const void* buffer, size_t length) { return tnWriteAll(fd, buffer, length, stopping); };
    // Reads and drops `length` bytes (what the server has no use for).
    auto skip = [&](size_t length) {
        uint8_t dropped[4096];
        for (size_t part = 0; length > 0; length -= part) {
            part = std::min(length, sizeof(dropped));
            if (!readAll(dropped, part))
                return false;
        }
        return true;
    };
    TNPixelFormat format;
    int frame = 0;
    long boxes = 0;
    uint8_t buffer[64];
    // The client's version string is read but not checked.
    bool ok = writeAll("RFB 003.008\n", 12) && readAll(buffer, 12);
    // The list holds a count of 1 and type 1 (None); the client's one-byte choice is read and
    // ignored.
    const uint8_t types[] = {1, 1}; // one type: None
    ok = ok && writeAll(types, 2) && readAll(buffer, 1);
    // SecurityResult 0 means OK; the byte read next is ClientInit's shared flag, which is ignored.
    const uint8_t result[] = {0, 0, 0, 0};
    ok = ok && writeAll(result, 4) && readAll(buffer, 1); // ClientInit
    if (ok) {
        const char name[] = "tn-bench";
        // ServerInit sends width and height, then 32 bits per pixel, depth 24, little-endian, true
        // colour, maxima of 255, and shifts 16, 8 and 0. Three padding bytes follow, then the name
        // length as 4 big-endian bytes.
        uint8_t init[24 + sizeof(name) - 1] = {tnBenchWidth >> 8, tnBenchWidth & 255, tnBenchHeight >> 8,
                                               tnBenchHeight & 255, 32, 24, 0, 1, 0, 255, 0, 255, 0, 255, 16, 8,
                                               0, 0, 0, 0, 0, 0, 0, sizeof(name) - 1};
        memcpy(init + 24, name, sizeof(name) - 1);
        ok = writeAll(init, sizeof(init));
    }
    std::vector<uint8_t> box(16 + tnBenchBox * tnBenchBox * 4);
    while (ok && !stopping) {
        uint8_t type = 0;
        if (!readAll(&type, 1))
            break;
        switch (type) {
        case 0: // SetPixelFormat
            // The fields are 3 padding bytes followed by the pixel format: bits per pixel at [3],
            // endianness at [5], maxima at [7..12] and shifts at [13..15]. Later screens are built
            // in this format.
            ok = readAll(buffer, 19);
            format.bigEndian = buffer[5] != 0;
            format.redMax = tnBe16(buffer + 7);
            format.greenMax = tnBe16(buffer + 9);
            format.blueMax = tnBe16(buffer + 11);
            format.redShift = buffer[13];
            format.greenShift = buffer[14];
            format.blueShift = buffer[15];
            if (buffer[3] != 32) {
                fprintf(stderr, "bench server: %d bits per pixel not supported\n", buffer[3]);
                ok = false;
            }
            break;
        case 2: // SetEncodings (raw is always allowed)
            // The list (one padding byte, a 16-bit count, then 4 bytes for each encoding) is
            // skipped, and Raw is sent whatever the client prefers.
            ok = readAll(buffer, 3) && skip(static_cast<size_t>(tnBe16(buffer + 1)) * 4);
            break;
        case 3: { // FramebufferUpdateRequest: a whole new screen, or a box
            // Besides the incremental flag, the request carries x, y, w and h, which are ignored.
            ok = readAll(buffer, 9);
            requests++;
            waitForAnswerSlot();
            const bool incremental = buffer[0] != 0;
            // Only incremental requests get a box, so a client's first, non-incremental request
            // gets the whole screen.
            if (ok && incremental && change == TNScreenChange::Box) {
                const TNBoxChange next = tnBenchBoxChange(boxes++);
                const std::vector<uint8_t>& pixels = tnBenchScreens(format)[next.screen];
                tnRectHeader(box.data(), next.x, next.y, tnBenchBox, tnBenchBox);
                // Each box row is copied from the same position in the next screen, whose rows are
                // tnBenchWidth × 4 bytes apart.
                for (int row = 0; row < tnBenchBox; ++row)
                    memcpy(box.data() + 16 + row * tnBenchBox * 4,
                           pixels.data() + (static_cast<size_t>(next.y + row) * tnBenchWidth + next.x) * 4,
                           tnBenchBox * 4);
                ok = writeAll(box.data(), box.size());
                break;
            }
            const bool flat = change == TNScreenChange::Flat;
            const std::vector<uint8_t>& pixels = tnBenchScreens(format, flat)[frame++ % tnBenchFrames];
            uint8_t header[16];
            tnRectHeader(header, 0, 0, tnBenchWidth, tnBenchHeight);
            ok = ok && writeAll(header, sizeof(header));
            // Sending 64 KiB every 0.5 ms is 65536 × 8 / 0.0005 ≈ 1.05 Gbit/s. A 1280×720 screen
            // of 3,686,400 bytes goes out as 57 pieces.
            const size_t piece = overLink ? size_t(64) << 10 : pixels.size();
            for (size_t at = 0; ok && at < pixels.size(); at += piece) {
                if (at > 0)
                    std::this_thread::sleep_for(std::chrono::microseconds(500));
                ok = writeAll(pixels.data() + at, std::min(piece, pixels.size() - at));
            }
            break;
        }
        case 4: // KeyEvent
            ok = readAll(buffer, 7);
            break;
        case 5: // PointerEvent
            ok = readAll(buffer, 5);
            break;
        case 6: // ClientCutText
            // The message has 3 padding bytes and a 32-bit big-endian text length, and then the
            // text, which is skipped.
            ok = readAll(buffer, 7) && skip(static_cast<uint32_t>(buffer[3]) << 24 | buffer[4] << 16 |
                                            buffer[5] << 8 | buffer[6]);
            break;
        default:
            // The length of an unknown message can't be known, so the connection ends.
            fprintf(stderr, "bench server: unknown client message %d\n", type);
            ok = false;
        }
    }
    close(fd);
}
