// Reads arbitrary bytes as a server's side of the whole connection, from its protocol
// version on: libvncclient's handshake (security types; VNC authentication, Apple's and
// UltraVNC's key exchanges, VeNCrypt and TLS, SASL; the server's name and screen), then
// its messages, as a connection reads them. A crash, a read or write outside a buffer, a leak
// or a hang is a finding.
#include <cstring>

#include "server_fuzzing.h"

namespace {

char* password(rfbClient*)
{
    return strdup("secret");
}

rfbCredential* credential(rfbClient*, int credentialType)
{
    auto* answer = static_cast<rfbCredential*>(calloc(1, sizeof(rfbCredential)));
    if (credentialType == rfbCredentialTypeUser) {
        answer->userCredential.username = strdup("user");
        answer->userCredential.password = strdup("secret");
    } else {
        answer->x509Credential.x509CrlVerifyMode = rfbX509CrlVerifyNone;
    }
    return answer;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tnfuzz::Server server(data, size);
    rfbClient* client = server.client;
    client->GetPassword = password;
    client->GetCredential = credential;
    // As rfbInitClient goes on once it has a socket.
    if (!InitialiseRFBConnection(client))
        return 0;
    client->width = client->si.framebufferWidth;
    client->height = client->si.framebufferHeight;
    if (!client->MallocFrameBuffer(client) || !SetFormatAndEncodings(client))
        return 0;
    server.readMessages();
    return 0;
}
