# Run with cmake -P: the configure-time check of the gateway origin accepts
# plain origins and refuses what could not stand in JSON unescaped.
if(DEFINED URL)
  include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/GatewayCheck.cmake)
  check_gateway_base_url("${URL}")
  return()
endif()

string(ASCII 9 tab)
set(accepted "https://gateway.velmora.ai" "https://gateway.velmora.ai:8443" "http://127.0.0.1:47613"
    "http://localhost" "http://[::1]:8080")
set(refused "https://gateway.velmora.ai/" "https://a\"b.example" "https://a\\b.example" "https://a${tab}b.example"
    "https://gateway.velmora.ai/v1" "gateway.velmora.ai" "" "http://gateway.velmora.ai" "http://127.0.0.2:47613"
    "http://localhost.velmora.ai" "http://127.0.0.1.velmora.ai:80" "ftp://127.0.0.1"
    "https://user@gateway.velmora.ai" "http://localhost@evil.example" "https://gateway.velmora.ai?x=1"
    "https://gateway.velmora.ai#top" "https://gate way.velmora.ai" "https://gateway.velmora.ai :443"
    "https://gatewáy.velmora.ai" "https://gateway.velmora.ai:" "https://gateway.velmora.ai:443/")
set(failures 0)
foreach(url IN LISTS accepted refused)
  execute_process(COMMAND ${CMAKE_COMMAND} -DURL=${url} -P ${CMAKE_CURRENT_LIST_FILE}
                  RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
  list(FIND accepted "${url}" expected_ok)
  if((expected_ok EQUAL -1) EQUAL (result EQUAL 0))
    message(SEND_ERROR "wrong verdict for '${url}'")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} wrong verdicts")
endif()
