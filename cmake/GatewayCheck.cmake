# check_gateway_base_url(url): stops with an error unless url is a bare
# origin (scheme, host, optional port) that can stand in JSON unescaped.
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
  # Scheme, host and an optional port, nothing else: no user part, query,
  # fragment, path, white space or non-ASCII letter can slip in.
  if(NOT url MATCHES "^https?://([A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?|\\[[0-9A-Fa-f:.]+\\])(:[0-9]+)?$")
    message(FATAL_ERROR "TWK_GATEWAY_BASE_URL must be an origin such as https://host: ${url}")
  endif()
  # The key travels to this origin: in clear text only to this machine.
  if(NOT url MATCHES "^https://" AND NOT url MATCHES "^http://(127\\.0\\.0\\.1|localhost|\\[::1\\])(:[0-9]+)?$")
    message(FATAL_ERROR "TWK_GATEWAY_BASE_URL must use https:// (http:// only for 127.0.0.1, localhost or [::1]): ${url}")
  endif()
endfunction()
