#!/bin/sh
# Makes the certificates of the HTTPS gateway stand-in in folder $1, once:
#   test-ca      an authority that the tests trust in their prefix alone
#   other-ca     an authority trusted nowhere
#   localhost    for localhost, by test-ca
#   stranger     for localhost, by other-ca
#   elsewhere    for another name, by test-ca
# Wine does not match addresses against IP names, so the server is
# "localhost".
set -eu
cd "$1"
[ -f elsewhere.pem ] && exit 0
authority() {
  openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj "/CN=Tarnwick $1" \
    -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign \
    -keyout "$1.key" -out "$1.pem" 2>/dev/null
}
server() {
  openssl req -newkey rsa:2048 -nodes -subj "/CN=$3" -keyout "$1.key" -out "$1.csr" 2>/dev/null
  printf 'subjectAltName=DNS:%s\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' "$3" > "$1.ext"
  openssl x509 -req -in "$1.csr" -CA "$2.pem" -CAkey "$2.key" -set_serial "0x$(openssl rand -hex 8)" -days 30 \
    -extfile "$1.ext" -out "$1.pem" 2>/dev/null
}
authority test-ca
authority other-ca
server localhost test-ca localhost
server stranger other-ca localhost
server elsewhere test-ca elsewhere.example
