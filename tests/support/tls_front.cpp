/*
 * Prepares test certificates and a TLS front for loopback tests. PrepareTestCertificates runs a
 * shell script on the Unix side, then has trust_root.exe add test-ca.pem to the prefix's trusted
 * roots. A TlsFront starts a background socat listener and records its pid in a file. It then
 * polls the port until it connects, and its destructor uses the pid file to end the listener and
 * its forked children.
 */
#include "support/tls_front.h"

#include "support/test_support.h"
#include "support/wine_unix.h"

#include <winsock2.h>

namespace {

bool Accepts(int port) {
    WSADATA data;
    // Each probe starts and ends Winsock itself, so it needs no setup from the caller.
    WSAStartup(MAKEWORD(2, 2), &data);
    const SOCKET probe = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    closesocket(probe);
    WSACleanup();
    return connected;
}

}  // namespace

bool PrepareTestCertificates(const WString& folder) {
    CreateDirectoryChain(folder);
    // A nonzero exit from the script means no certificates, and the trust step is skipped.
    if (RunUnixProgram({"sh", TWK_CERTIFICATE_SCRIPT, UnixPath(folder)}) != 0) return false;
    KernelHandle trust = StartProgram(L"\"" + HelperPath(L"trust_root.exe") + L"\" \"" + folder + L"\\test-ca.pem\"");
    DWORD exitCode = 1;
    return trust.Valid() && WaitForSingleObject(trust.Get(), 30000) == WAIT_OBJECT_0 &&
           GetExitCodeProcess(trust.Get(), &exitCode) && exitCode == 0;
}

TlsFront::TlsFront(const WString& folder, const std::string& certificate, int port, int backend)
    : pidFile_(UnixPath(folder) + "/front-" + std::to_string(port) + ".pid") {
    const Utf8String files = UnixPath(folder) + "/" + certificate;
    const Utf8String command = "socat OPENSSL-LISTEN:" + std::to_string(port) +
                               ",bind=127.0.0.1,reuseaddr,fork,verify=0,cert=" + files + ".pem,key=" + files +
                               ".key TCP:127.0.0.1:" + std::to_string(backend) + " >/dev/null 2>&1 & echo $! >" +
                               pidFile_;
    RunUnixProgram({"sh", "-c", command});
    // Up to 100 probes 50 ms apart, about five seconds. listening_ stays false if none connects.
    for (int i = 0; i < 100 && !listening_; ++i) {
        listening_ = Accepts(port);
        if (!listening_) Sleep(50);
    }
}

TlsFront::~TlsFront() {
    // pkill -P ends the children forked for each connection, then kill ends the listener itself.
    RunUnixProgram({"sh", "-c", "pid=$(cat " + pidFile_ + ") && pkill -P $pid; kill $pid; rm -f " + pidFile_});
}
