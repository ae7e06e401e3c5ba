# The gateway origin is fixed at configure time. Tests point a build at a
# gateway on 127.0.0.1; the value goes into JSON documents unescaped, so it
# must hold nothing that JSON escaping would change.
set(TWK_GATEWAY_BASE_URL "https://gateway.velmora.ai" CACHE STRING
    "Origin of the inference gateway: scheme and host, no trailing slash")

function(check_gateway_base_url url)
  if(url STREQUAL "")
    message(FATAL_ERROR "TWK_GATEWAY_BASE_URL is empty")
  endif()
  if(url MATCHES "/$")
    message(FATAL_ERROR "TWK_GATEWAY_BASE_URL must not end with a slash: ${url}")
  endif()
  if(url MATCHES "[\"\\\\]")
    message(FATAL_ERROR "TWK_GATEWAY_BASE_URL must not hold a quote or a backslash: ${url}")
  endif()
  foreach(code RANGE 1 31)
    string(ASCII ${code} control)
    string(FIND "${url}" "${control}" position)
    if(NOT position EQUAL -1)
      message(FATAL_ERROR "TWK_GATEWAY_BASE_URL must not hold control characters")
    endif()
  endforeach()
  if(NOT url MATCHES "^https?://[^/]+$")
    message(FATAL_ERROR "TWK_GATEWAY_BASE_URL must be an origin such as https://host: ${url}")
  endif()
endfunction()

check_gateway_base_url("${TWK_GATEWAY_BASE_URL}")
# Host name without scheme and port, for the window's gateway line.
string(REGEX REPLACE "^https?://" "" TWK_GATEWAY_HOST "${TWK_GATEWAY_BASE_URL}")
string(REGEX REPLACE ":[0-9]+$" "" TWK_GATEWAY_HOST "${TWK_GATEWAY_HOST}")
