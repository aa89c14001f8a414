// Reads arbitrary bytes as everything a server sends after the handshake: libvncclient (ours,
// with our patches) handles them as a connection's reader does, with the settings a
// connection makes (the pixel format, screens that change size, the remote cursor, both
// forms of cut text), and every byte it hands to the hooks is read. A crash, a read or
// write outside a buffer, a leak or a hang is a finding.
#include "server_fuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tnfuzz::Server server(data, size);
    rfbClient* client = server.client;
    client->width = 64;
    client->height = 48;
    client->si.framebufferWidth = 64;
    client->si.framebufferHeight = 48;
    if (!client->MallocFrameBuffer(client))
        abort();
    server.readMessages();
    return 0;
}
