# The gateway origin is fixed at configure time. Tests point a build at a
# gateway on 127.0.0.1; the value goes into JSON documents unescaped, so it
# must hold nothing that JSON escaping would change.
set(TWK_GATEWAY_BASE_URL "https://gateway.velmora.ai" CACHE STRING
    "Origin of the inference gateway: scheme and host, no trailing slash")

include(${CMAKE_CURRENT_LIST_DIR}/GatewayCheck.cmake)
check_gateway_base_url("${TWK_GATEWAY_BASE_URL}")
# Host name without scheme and port, for the window's gateway line.
string(REGEX REPLACE "^https?://" "" TWK_GATEWAY_HOST "${TWK_GATEWAY_BASE_URL}")
string(REGEX REPLACE ":[0-9]+$" "" TWK_GATEWAY_HOST "${TWK_GATEWAY_HOST}")
