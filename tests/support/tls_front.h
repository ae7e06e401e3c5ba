#pragma once
// HTTPS in front of a stand-in on 127.0.0.1: socat, on the Linux side, takes
// TLS connections on a port with one of the test's certificates and passes
// their plain bytes to the stand-in's port.
#include "host/text_files.h"

#include <string>

// Makes the test's certificates (once) in folder, and has the test prefix
// trust test-ca alone; false when either fails. Call it before the
// process's first TLS connection: WinHTTP reads the trusted roots once.
bool PrepareTestCertificates(const WString& folder);

class TlsFront {
public:
    // certificate: the name of a certificate made by PrepareTestCertificates.
    TlsFront(const WString& folder, const std::string& certificate, int port, int backend);
    ~TlsFront();
    TlsFront(const TlsFront&) = delete;
    TlsFront& operator=(const TlsFront&) = delete;

    // Whether it took connections within a few seconds of its start.
    bool Listening() const { return listening_; }

private:
    Utf8String pidFile_;
    bool listening_ = false;
};
