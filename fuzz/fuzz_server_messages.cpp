// Reads arbitrary bytes as everything a server sends after the handshake: libvncclient (ours,
// with our patches) handles them as a connection's reader does, with the settings a
// connection makes (the pixel format, screens that change size, the remote cursor, both
// forms of cut text), and every byte it hands to the hooks is read. A crash, a read or
// write outside a buffer, a leak or a hang is a finding.
//
// The bytes wait in a socket pair whose far end sends nothing more: the reader stops at
// their end, as at a server that closed the connection. What the client sends (update
// requests, clipboard answers) stays unread in the pair.
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <rfb/rfbclient.h>

namespace {

// A smaller limit than a connection's keeps each input fast; the library's handling of a
// size it is refused is the same.
constexpr int tnFuzzMaxSide = 1024;
constexpr int tnFuzzMaxMessages = 2000;

volatile uint8_t tnSink;

void tnTouch(const uint8_t* bytes, size_t size)
{
    uint8_t sum = 0;
    for (size_t i = 0; i < size; i++)
        sum ^= bytes[i];
    tnSink = sum;
}

rfbBool tnMallocFrameBuffer(rfbClient* client)
{
    free(client->frameBuffer);
    client->frameBuffer = nullptr;
    if (client->width <= 0 || client->height <= 0 || client->width > tnFuzzMaxSide ||
        client->height > tnFuzzMaxSide) {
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
void tnGotUpdate(rfbClient* client, int x, int y, int w, int h)
{
    if (!client->frameBuffer)
        return;
    const int left = x < 0 ? 0 : x;
    const int top = y < 0 ? 0 : y;
    const int right = x + w > client->width ? client->width : x + w;
    const int bottom = y + h > client->height ? client->height : y + h;
    const int bytesPerPixel = client->format.bitsPerPixel / 8;
    for (int row = top; row < bottom && left < right; row++)
        tnTouch(client->frameBuffer + (static_cast<size_t>(row) * client->width + left) * bytesPerPixel,
                static_cast<size_t>(right - left) * bytesPerPixel);
}

void tnGotCursor(rfbClient* client, int xhot, int yhot, int width, int height, int bytesPerPixel)
{
    if (!client->rcSource || !client->rcMask || width <= 0 || height <= 0)
        return;
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    tnTouch(client->rcSource, pixels * static_cast<size_t>(bytesPerPixel));
    tnTouch(client->rcMask, pixels);
}

void tnGotCutText(rfbClient*, const char* text, int len)
{
    if (text && len > 0)
        tnTouch(reinterpret_cast<const uint8_t*>(text), static_cast<size_t>(len));
}

void tnQuiet(const char*, ...) {}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Answers to a pair nobody reads never raise SIGPIPE; the library's messages are noise.
    signal(SIGPIPE, SIG_IGN);
    rfbClientLog = tnQuiet;
    rfbClientErr = tnQuiet;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        abort();
    // Room for the whole input and for every answer of the bounded loop below.
    const int room = 4 << 20;
    setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &room, sizeof(room));
    setsockopt(pair[1], SOL_SOCKET, SO_SNDBUF, &room, sizeof(room));
    size_t written = 0;
    while (written < size) {
        const ssize_t n = write(pair[0], data + written, size - written);
        if (n <= 0)
            abort();
        written += static_cast<size_t>(n);
    }
    shutdown(pair[0], SHUT_WR);

    rfbClient* client = rfbGetClient(8, 3, 4);
    client->format.redShift = 16;
    client->format.greenShift = 8;
    client->format.blueShift = 0;
    client->canHandleNewFBSize = 1;
    client->appData.useRemoteCursor = TRUE;
    client->MallocFrameBuffer = tnMallocFrameBuffer;
    client->GotFrameBufferUpdate = tnGotUpdate;
    client->GotCursorShape = tnGotCursor;
    client->GotXCutText = tnGotCutText;
    client->GotXCutTextUTF8 = tnGotCutText;
    client->readTimeout = 1;
    client->sock = pair[1];
    client->width = 64;
    client->height = 48;
    client->si.framebufferWidth = 64;
    client->si.framebufferHeight = 48;
    if (!client->MallocFrameBuffer(client))
        abort();

    for (int i = 0; i < tnFuzzMaxMessages && HandleRFBServerMessage(client); i++) {
    }

    // The frame buffer is ours, as a connection's is; the cleanup closes the client's end.
    free(client->frameBuffer);
    client->frameBuffer = nullptr;
    rfbClientCleanup(client);
    close(pair[0]);
    return 0;
}
