// What the fuzz targets that play a server share: the input waiting in a socket pair for
// a libvncclient client set up as a connection's, hooks that read every byte the library
// hands them, and the reading of messages until the input ends.
#pragma once

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include <rfb/rfbclient.h>

#include "core/rect.h"

namespace tnfuzz {

// A smaller limit than a connection's keeps each input fast; the library's handling of a
// size it is refused is the same.
constexpr int maxSide = 1024;
constexpr int maxMessages = 2000;

inline volatile uint8_t sink;

inline void touch(const void* bytes, size_t size)
{
    uint8_t sum = 0;
    for (size_t i = 0; i < size; i++)
        sum ^= static_cast<const uint8_t*>(bytes)[i];
    sink = sum;
}

inline rfbBool mallocFrameBuffer(rfbClient* client)
{
    free(client->frameBuffer);
    client->frameBuffer = nullptr;
    if (client->width <= 0 || client->height <= 0 || client->width > maxSide || client->height > maxSide) {
        client->width = 0;
        client->height = 0;
        return FALSE;
    }
    const size_t bytes = static_cast<size_t>(client->width) * static_cast<size_t>(client->height) *
                         static_cast<size_t>(client->format.bitsPerPixel / 8);
    client->frameBuffer = static_cast<uint8_t*>(calloc(1, bytes));
    return client->frameBuffer ? TRUE : FALSE;
}

// The rectangle the library says it changed, read back from the frame buffer where it lies
// inside it (the reader clips the same way).
inline void gotUpdate(rfbClient* client, int x, int y, int w, int h)
{
    if (!client->frameBuffer)
        return;
    const TNRect part = tnClip({x, y, w, h}, {0, 0, client->width, client->height});
    const int bytesPerPixel = client->format.bitsPerPixel / 8;
    for (int row = part.y; row < part.y + part.h && part.w > 0; row++)
        touch(client->frameBuffer + (static_cast<size_t>(row) * client->width + part.x) * bytesPerPixel,
              static_cast<size_t>(part.w) * bytesPerPixel);
}

inline void gotCursor(rfbClient* client, int, int, int width, int height, int bytesPerPixel)
{
    if (!client->rcSource || !client->rcMask || width <= 0 || height <= 0)
        return;
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    touch(client->rcSource, pixels * static_cast<size_t>(bytesPerPixel));
    touch(client->rcMask, pixels);
}

inline void gotCutText(rfbClient*, const char* text, int len)
{
    if (text && len > 0)
        touch(text, static_cast<size_t>(len));
}

inline void quiet(const char*, ...) {}


// A client whose server has sent `data` and nothing more: its reads end there as at a
// server that closed the connection. What the client sends (answers, update requests, a
// bounded few per message) stays unread in the pair.
class Server {
public:
    Server(const uint8_t* data, size_t size)
    {
        int pair[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
            abort();
        serverEnd = pair[0];
        const int room = 4 << 20;
        setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &room, sizeof(room));
        setsockopt(pair[1], SOL_SOCKET, SO_SNDBUF, &room, sizeof(room));
        for (size_t written = 0; written < size;) {
            const ssize_t n = write(serverEnd, data + written, size - written);
            if (n <= 0)
                abort();
            written += static_cast<size_t>(n);
        }
        shutdown(serverEnd, SHUT_WR);

        client = rfbGetClient(8, 3, 4);
        client->format.redShift = 16;
        client->format.greenShift = 8;
        client->format.blueShift = 0;
        client->canHandleNewFBSize = 1;
        client->appData.useRemoteCursor = TRUE;
        client->MallocFrameBuffer = mallocFrameBuffer;
        client->GotFrameBufferUpdate = gotUpdate;
        client->GotCursorShape = gotCursor;
        client->GotXCutText = gotCutText;
        client->GotXCutTextUTF8 = gotCutText;
        client->readTimeout = 1;
        client->sock = pair[1];
    }

    ~Server()
    {
        // The frame buffer is ours, as a connection's is; the cleanup closes the client's end.
        free(client->frameBuffer);
        client->frameBuffer = nullptr;
        rfbClientCleanup(client);
        close(serverEnd);
    }

    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    void readMessages()
    {
        for (int i = 0; i < maxMessages && HandleRFBServerMessage(client); i++) {
        }
    }

    rfbClient* client = nullptr;

private:
    int serverEnd = -1;
};

} // namespace tnfuzz

// Each target that includes this is one program: answers to a pair nobody reads never raise
// SIGPIPE, and the library's messages are noise.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    signal(SIGPIPE, SIG_IGN);
    rfbClientLog = tnfuzz::quiet;
    rfbClientErr = tnfuzz::quiet;
    return 0;
}
