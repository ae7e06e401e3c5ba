#include "ui/text_catalogue.h"

#include "ui/window_state.h"

#include <cstring>
#include <utility>

namespace {

#define GATEWAY_HOST TWK_WIDEN(TWK_GATEWAY_HOST)
#define KEY_CHECK_ADDRESS TWK_WIDEN(TWK_GATEWAY_BASE_URL) L"/check"
#define DOWNLOAD_ADDRESS L"https://claude.ai/download"

struct CatalogueEntry {
    const char* key;
    const wchar_t* vietnamese;
    const wchar_t* english;
};

constexpr CatalogueEntry Catalogue[] = {
    {"sub", L"Key DeepSeek → Claude Desktop + Claude Code", L"DeepSeek key → Claude Desktop + Claude Code"},
    {"show", L"Hiện key", L"Show key"},
    {"login", L"Áp dụng", L"Apply"},
    {"reset", L"Reset", L"Reset"},
    {"open", L"Mở Claude", L"Open Claude"},
    {"status", L"TRẠNG THÁI", L"STATUS"},
    {"idle", L"Chưa cấu hình", L"Not configured"},
    {"footer",
     L"Chỉ dùng key DeepSeek. Áp dụng 1 lần cho cả Claude Desktop (Continue with Gateway) và Claude Code CLI / "
     L"extension (~/.claude/settings.json). Model: deepseek-v4.1-flash, glm-5.3-flash.",
     L"DeepSeek keys only. One apply sets up Claude Desktop (Continue with Gateway) and Claude Code CLI / extension "
     L"(~/.claude/settings.json). Models: deepseek-v4.1-flash, glm-5.3-flash."},
    {"lang", L"EN", L"VI"},
    {"empty", L"Vui lòng nhập API key.", L"Please enter your API key."},
    {"bad", L"Key không hợp lệ. Kiểm tra lại.", L"Invalid key. Check and try again."},
    {"not_ds", L"Key này không phải key DeepSeek.\n\nKey Claude dùng Corvane; key DeepSeek mới dùng tool này.",
     L"This is not a DeepSeek key.\n\nUse Corvane for Claude keys; this tool is for DeepSeek keys."},
    {"denied", L"Key sai, bị khoá hoặc đã hết hạn.\n\nKiểm tra key tại " KEY_CHECK_ADDRESS,
     L"Key is wrong, disabled or expired.\n\nCheck it at " KEY_CHECK_ADDRESS},
    {"ok_t", L"Thành công", L"Success"},
    {"ok",
     L"Đã ghi key DeepSeek cho Claude Desktop và Claude Code.\n\nClaude Desktop: thoát hẳn rồi mở lại → Continue with "
     L"Gateway.\nClaude Code: chạy lại claude.\nVS Code/Cursor: reload window (Ctrl+Shift+P → Reload Window).",
     L"DeepSeek key applied for Claude Desktop and Claude Code.\n\nClaude Desktop: fully quit and reopen → Continue "
     L"with Gateway.\nClaude Code: restart claude.\nVS Code/Cursor: reload window (Ctrl+Shift+P → Reload Window)."},
    {"ok_update",
     L"Đã đổi key. Lịch sử chat được giữ nguyên.\n\nClaude Desktop: thoát hẳn rồi mở lại.\nVS Code/Cursor: reload "
     L"window nếu đang mở.",
     L"Key updated. Chat history is preserved.\n\nClaude Desktop: fully quit and reopen.\nVS Code/Cursor: reload "
     L"window if open."},
    {"fail", L"Thất bại", L"Failed"},
    {"fail_w", L"Không ghi được cấu hình.\n\nĐóng Claude Desktop rồi thử lại.",
     L"Could not write config.\n\nQuit Claude Desktop and try again."},
    {"fail_cc",
     L"Không sửa được ~\\.claude\\settings.json: tệp có những tên mục trùng nhau, hoặc chỉ khác nhau ở chữ hoa, "
     L"chữ thường (ví dụ \"env\" và \"ENV\"), hoặc tên mà Windows PowerShell không giữ được (tên rỗng, PSObject). "
     L"Claude Code sẽ không đọc được cấu hình ghi vào đó, nên Tarnwick để "
     L"nguyên tệp.\n\nSửa tệp cho mỗi tên chỉ còn một lần rồi bấm Áp dụng lại.",
     L"Could not edit ~\\.claude\\settings.json: it has names that repeat or differ only in case (such as \"env\" "
     L"and \"ENV\"), or names that Windows PowerShell cannot keep (an empty name, PSObject). Claude Code would not read a configuration written there, so Tarnwick left the file as it "
     L"was.\n\nFix the file so that each name appears once, then press Apply again."},
    {"fail_busy",
     L"Một chương trình khác (thường là Claude Code) cứ sửa %1 trong lúc Tarnwick ghi nó, nên Tarnwick không ghi "
     L"đè lên: thay đổi của chương trình đó vẫn còn nguyên.\n\nĐóng Claude Code rồi bấm Áp dụng lại.",
     L"Another program (usually Claude Code) kept changing %1 while Tarnwick was writing it, so Tarnwick did not "
     L"write over it: that program's changes stand.\n\nQuit Claude Code, then press Apply again."},
    {"warn_t", L"Đã ghi, nhưng có thiết lập khác quyết định", L"Written, but something else decides"},
    {"mg_desk",
     L"Claude Desktop sẽ không dùng hồ sơ này: chính sách quản lý trong %1 được ưu tiên, và khi có nó, Claude "
     L"Desktop bỏ qua toàn bộ hồ sơ gateway.",
     L"Claude Desktop will not use this profile: the managed policy in %1 comes first, and while it is there "
     L"Claude Desktop ignores the whole gateway profile."},
    {"mg_desk_bad",
     L"Claude Desktop có thể không dùng hồ sơ này: có chính sách quản lý trong %1 nhưng không đọc được.",
     L"Claude Desktop may not use this profile: there is a managed policy in %1, but it could not be read."},
    {"mg_code", L"Claude Code lấy %2 từ %1, thay cho giá trị Tarnwick đã ghi.",
     L"Claude Code takes %2 from %1 instead of what Tarnwick wrote."},
    {"mg_code_bad",
     L"Claude Code có thể không dùng cấu hình vừa ghi: có thiết lập quản lý trong %1 nhưng không đọc được.",
     L"Claude Code may not use what was written: there are managed settings in %1, but they could not be read."},
    {"mg_ask", L"Tarnwick không gỡ các thiết lập này. Hãy hỏi người quản lý máy.",
     L"Tarnwick does not remove these settings. Ask whoever manages this computer."},
    {"mg_line_d", L"Claude Desktop: theo chính sách", L"Claude Desktop: managed by policy"},
    {"mg_line_c", L"Claude Code: theo thiết lập quản lý", L"Claude Code: managed settings decide"},
    {"mg_line_b", L"Desktop + Code: theo chính sách", L"Desktop + Code: managed by policy"},
    {"key_name", L"&API key", L"&API key"},
    {"show_name", L"&Hiện key", L"&Show key"},
    {"login_name", L"Á&p dụng", L"A&pply"},
    {"reset_name", L"&Reset", L"&Reset"},
    {"open_name", L"Mở &Claude", L"Open &Claude"},
    {"lang_name", L"&English", L"Tiếng &Việt"},
    {"status_name", L"Trạng thái", L"Status"},
    {"rst_t", L"Reset", L"Reset"},
    {"rst_a",
     L"Xóa cấu hình DeepSeek của Claude Desktop + Claude Code trên máy này?\n\nNếu Tarnwick đã cấu hình máy này, dữ "
     L"liệu của tiện ích Claude Code trong VS Code, Cursor và các trình soạn thảo khác sẽ được chuyển vào Thùng rác "
     L"(Recycle Bin), để bạn lấy lại được nếu cần.",
     L"Remove the DeepSeek config for Claude Desktop + Claude Code on this device?\n\nIf Tarnwick configured this "
     L"device, the Claude Code extension's storage in VS Code, Cursor and the other editors goes to the Recycle Bin, "
     L"where you can get it back if you need it."},
    {"rst_ok", L"Đã reset.\n\nKhởi động lại Claude Desktop / reload VS Code nếu đang mở.",
     L"Reset done.\n\nRestart Claude Desktop / reload VS Code if open."},
    {"rst_d", L"Reset xong", L"Reset complete"},
    {"rst_bak",
     L"Đã gỡ cấu hình, nhưng bản sao lưu này của Claude Code vẫn còn mục gateway (có thể có cả key). Xoá tệp, hoặc "
     L"xoá các mục đó, rồi bấm Reset lại:\n\n%1",
     L"The configuration is removed, but this Claude Code backup still holds gateway entries (possibly a key). "
     L"Delete the file, or those entries, then press Reset again:\n\n%1"},
    {"note_t", L"Đã ghi, hãy đọc thêm", L"Written, please read on"},
    {"n_desk_bak", L"Tarnwick không đọc được một tệp của Claude Desktop, nên đã giữ nó ở %1 rồi ghi tệp mới.",
     L"Tarnwick could not read a file of Claude Desktop's, so it kept it as %1 and wrote a new one."},
    {"n_cc_bak",
     L"Tarnwick không đọc được ~\\.claude\\settings.json (không phải JSON, không phải UTF-8, lồng quá sâu, \"env\" "
     L"không phải object, hoặc JSON mà Windows PowerShell đọc khác đi: chú thích, dấu phẩy thừa, NaN, số quá lớn, "
     L"surrogate lẻ), nên đã giữ nó ở %1 rồi ghi tệp mới. Hook, quyền và các thiết lập khác của bạn "
     L"nằm trong tệp đó: hãy chép những gì bạn cần sang settings.json.",
     L"Tarnwick could not read ~\\.claude\\settings.json (not JSON, not UTF-8, nested too deep, an \"env\" that is "
     L"not an object, or JSON that Windows PowerShell reads otherwise: comments, trailing commas, NaN, numbers out of "
     L"range, lone surrogates), so it kept it as %1 and wrote a new one. Your hooks, permissions and other settings are "
     L"in that file: copy what you need back into settings.json."},
    {"n_rec_bak",
     L"Không đọc được bản ghi các giá trị riêng của bạn cho Claude Code; Tarnwick đã giữ nó ở %1 và bắt đầu bản "
     L"ghi mới.",
     L"Tarnwick's record of your own Claude Code values could not be read; it was kept as %1 and a new one "
     L"started."},
    {"n_cc_key",
     L"Không gỡ được key đã lưu trong ~\\.claude.json: tệp ở dạng mã hoá mà Tarnwick không sửa (như UTF-16), hoặc "
     L"không đọc được. Claude Code có thể vẫn dùng key đó.",
     L"The key stored in ~\\.claude.json could not be removed: the file is in an encoding that Tarnwick does not "
     L"edit (such as UTF-16), or could not be read. Claude Code may still use that key."},
    {"rst_cc",
     L"Không sửa được ~\\.claude\\settings.json: tệp có những tên mục trùng nhau, hoặc chỉ khác nhau ở chữ hoa, "
     L"chữ thường (ví dụ \"env\" và \"ENV\"), hoặc tên mà Windows PowerShell không giữ được (tên rỗng, PSObject). "
     L"Tarnwick để nguyên tệp, nên các mục gateway vẫn còn trong đó.\n\nSửa "
     L"tệp cho mỗi tên chỉ còn một lần rồi bấm Reset lại.",
     L"Could not edit ~\\.claude\\settings.json: it has names that repeat or differ only in case (such as \"env\" "
     L"and \"ENV\"), or names that Windows PowerShell cannot keep (an empty name, PSObject). Tarnwick left the file as it was, so its gateway entries are still there.\n\nFix the file so "
     L"that each name appears once, then press Reset again."},
    {"rst_unread",
     L"Không đọc hay sửa được %1 (không phải JSON, không phải UTF-8, lồng quá sâu, \"env\" không phải object, "
     L"hoặc JSON mà Windows PowerShell đọc khác đi), nên Tarnwick để nguyên tệp: các mục gateway có thể vẫn còn, và giá trị riêng của bạn chưa được trả "
     L"lại. Bản ghi các giá trị đó vẫn nằm ở tarnwick-originals.json bên cạnh.\n\nSửa tệp rồi bấm Reset lại.",
     L"Could not read or edit %1 (not JSON, not UTF-8, nested too deep, an \"env\" that is not an object, or JSON "
     L"that Windows PowerShell reads otherwise), so Tarnwick left it as it was: gateway entries may still be in it, and your own values were not put back. "
     L"The record of them stays in tarnwick-originals.json beside it.\n\nFix the file, then press Reset again."},
    {"rst_rec",
     L"Không đọc được bản ghi các giá trị riêng của bạn cho Claude Code (%1). Tarnwick đã gỡ những giá trị nhận ra "
     L"là của mình, nhưng không trả lại được giá trị của bạn; bản ghi được giữ nguyên để không mất gì. Chép những "
     L"gì bạn cần từ đó sang settings.json rồi xoá nó.",
     L"Tarnwick's record of your own Claude Code values (%1) could not be read. Tarnwick removed the values it "
     L"recognises as its own, but could not put yours back; the record is kept so that nothing is lost. Copy "
     L"what you need from it into settings.json, then delete it."},
    {"busy_key", L"Đang kiểm tra key…", L"Checking the key…"},
    {"busy_write", L"Đang ghi cấu hình…", L"Writing the configuration…"},
    {"busy_reset", L"Đang gỡ cấu hình…", L"Removing the configuration…"},
    {"stop_name", L"Dừng chờ", L"Stop waiting"},
    {"stop_t", L"Đã dừng", L"Stopped"},
    {"stopped", L"Đã dừng chờ gateway. Chưa ghi gì: cấu hình vẫn như trước.",
     L"Stopped waiting for the gateway. Nothing was written: the configuration is as it was."},
    {"signed", L"Đã cấu hình", L"Configured"},
    {"half", L"Chưa xong: bấm Áp dụng lại", L"Incomplete: press Apply again"},
    {"n_held",
     L"Một chương trình khác đang mở %1 (thường là Claude Desktop), nên Tarnwick không ghi gì vào thư mục đó. Đóng "
     L"chương trình đó rồi bấm Áp dụng lại.",
     L"Another program holds %1 open (usually Claude Desktop), so Tarnwick wrote nothing in that folder. Close that "
     L"program, then press Apply again."},
    {"n_held_rst",
     L"Một chương trình khác đang mở %1 (thường là Claude Desktop), nên Tarnwick không gỡ gì ở thư mục đó, và để "
     L"nguyên cấu hình của Claude Code để lần Reset sau trả lại đủ. Đóng chương trình đó rồi bấm Reset lại.",
     L"Another program holds %1 open (usually Claude Desktop), so Tarnwick removed nothing in that folder, and left "
     L"Claude Code's configuration for the next Reset to give back whole. Close that program, then press Reset "
     L"again."},
    {"n_half",
     L"Tarnwick đã ghi cấu hình cho Claude Desktop, nhưng chưa ghi được cho Claude Code: cấu hình chưa xong. Sửa "
     L"theo hướng dẫn trên rồi bấm Áp dụng lại.",
     L"Claude Desktop's configuration was written, but Claude Code's was not: the configuration is incomplete. Fix "
     L"what is said above, then press Apply again."},
    {"n_closed", L"Claude Desktop đã được đóng để ghi cấu hình.", L"Claude Desktop was closed to write it."},
    {"busy_proof", L"Đang gửi tin nhắn thử…", L"Sending a test message…"},
    {"pf_t", L"Đã ghi, nhưng tin nhắn thử chưa qua", L"Written, but a test message did not get through"},
    {"pf_ok_head", L"Tin nhắn thử:", L"Test messages:"},
    {"pf_bad_head", L"Cấu hình đã được ghi, nhưng tin nhắn thử chưa qua được:",
     L"The configuration was written, but a test message did not get through:"},
    {"pf_unchecked", L"Việc kiểm tra key không nhận được trả lời; các dòng trên cho biết vì sao.",
     L"The key check got no answer; the lines above say why."},
    {"pf_dec", L",", L"."},
    {"pf_ok", L"trả lời sau %1 giây", L"answered in %1 s"},
    {"pf_bal", L"hết số dư", L"no balance"},
    {"pf_model", L"model chưa được bật cho key này", L"model not enabled for this key"},
    {"pf_beta", L"header anthropic-beta bị từ chối", L"anthropic-beta header refused"},
    {"pf_hdr", L"header %1 bị từ chối", L"%1 header refused"},
    {"pf_rate", L"bị giới hạn tần suất", L"rate-limited"},
    {"pf_busy", L"gateway quá tải", L"gateway overloaded"},
    {"pf_5xx", L"lỗi máy chủ (HTTP %1)", L"server error (HTTP %1)"},
    {"pf_ref", L"bị từ chối (HTTP %1)", L"refused (HTTP %1)"},
    {"pf_redir", L"bị chuyển hướng (không đi theo)", L"redirected (not followed)"},
    {"pf_dns", L"không tìm thấy tên", L"name not found"},
    {"pf_conn", L"không kết nối được", L"connection refused"},
    {"pf_time", L"không trả lời kịp", L"no answer in time"},
    {"pf_ca", L"chứng chỉ không được tin cậy", L"certificate not trusted"},
    {"pf_cn", L"chứng chỉ không khớp tên", L"certificate name does not match"},
    {"pf_407", L"proxy đòi đăng nhập", L"the proxy asks for a sign-in"},
    {"pf_socks", L"proxy không được hỗ trợ", L"proxy not supported"},
    {"pf_none", L"không có trả lời", L"no answer"},
    {"pa_bal", L"Tài khoản gateway đã hết số dư hoặc tín dụng: hãy nạp thêm rồi gửi lại.",
     L"The gateway account has no balance or credit left: top it up, then send again."},
    {"pa_model", L"Model %1 chưa được bật cho key này: bật model đó cho key, hoặc hỏi bên cấp key.",
     L"The model %1 is not enabled for this key: enable it for the key, or ask whoever issued the key."},
    {"pa_beta",
     L"Gateway từ chối header anthropic-beta: thêm CLAUDE_CODE_DISABLE_EXPERIMENTAL_BETAS=1 vào env của Claude Code.",
     L"The gateway refuses the anthropic-beta header: add CLAUDE_CODE_DISABLE_EXPERIMENTAL_BETAS=1 to Claude Code's "
     L"env."},
    {"pa_hdr",
     L"Gateway không nhận key qua header %2 mà %1 gửi, nên %1 không dùng được key này ở đây. Hỏi bên cấp key.",
     L"The gateway does not take the key in the %2 header that %1 sends, so %1 cannot use this key here. Ask whoever "
     L"issued the key."},
    {"pa_rate", L"Gateway đang giới hạn yêu cầu của key này: thử lại sau %1 giây.",
     L"The gateway is limiting this key's requests: try again in %1 seconds."},
    {"pa_rate_n", L"Gateway đang giới hạn yêu cầu của key này: thử lại sau ít phút.",
     L"The gateway is limiting this key's requests: try again in a few minutes."},
    {"pa_busy", L"Gateway đang quá tải hoặc gặp lỗi: thử lại sau ít phút.",
     L"The gateway is overloaded or had an error: try again in a few minutes."},
    {"pa_ref", L"Gateway từ chối tin nhắn thử: kiểm tra key tại " KEY_CHECK_ADDRESS,
     L"The gateway refused the test message: check the key at " KEY_CHECK_ADDRESS},
    {"pa_redir",
     L"Địa chỉ gateway trả về một chuyển hướng, và Tarnwick không gửi key đi nơi khác. Một trang đăng nhập mạng "
     L"hoặc proxy có thể đang chặn: kiểm tra mạng.",
     L"The gateway's address answered with a redirect, and Tarnwick does not send the key elsewhere. A network "
     L"sign-in page or a proxy may stand in the way: check the network."},
    {"pa_dns", L"Không tìm thấy tên " GATEWAY_HOST L": kiểm tra kết nối Internet.",
     L"The name " GATEWAY_HOST L" could not be found: check the internet connection."},
    {"pa_conn", L"Không kết nối được tới gateway: kiểm tra kết nối Internet, tường lửa hoặc proxy.",
     L"Could not connect to the gateway: check the internet connection, the firewall or the proxy."},
    {"pa_time", L"Gateway không trả lời kịp: kiểm tra kết nối rồi thử lại.",
     L"The gateway did not answer in time: check the connection, then try again."},
    {"pa_ca",
     L"Máy này không tin cậy chứng chỉ của gateway: một chương trình soi HTTPS (phần mềm diệt virus, proxy công "
     L"ty) có thể đang chen vào. Hỏi người quản lý mạng.",
     L"This computer does not trust the gateway's certificate: a program that inspects HTTPS (antivirus, a company "
     L"proxy) may stand in between. Ask whoever runs the network."},
    {"pa_cn",
     L"Chứng chỉ nhận được không mang tên " GATEWAY_HOST L": có thứ gì đó trên mạng đang chen vào. Hỏi người quản lý "
     L"mạng.",
     L"The certificate received does not carry the name " GATEWAY_HOST L": something on the network stands in "
     L"between. Ask whoever runs the network."},
    {"pa_407",
     L"Proxy %1 đòi đăng nhập, mà Tarnwick không hỗ trợ proxy cần đăng nhập. Hỏi người quản lý mạng một proxy "
     L"không cần đăng nhập, hoặc cho đi thẳng tới " GATEWAY_HOST L".",
     L"The proxy %1 asks for a sign-in, and Tarnwick does not support proxies that need one. Ask whoever runs the "
     L"network for one that does not, or for a direct way to " GATEWAY_HOST L"."},
    {"pa_socks",
     L"Proxy của Claude Code (HTTPS_PROXY) là proxy SOCKS hoặc thiếu http://, mà Claude Code chỉ dùng proxy "
     L"http://. Ghi nó dạng http://máy:cổng.",
     L"Claude Code's proxy (HTTPS_PROXY) is a SOCKS proxy or lacks its scheme, and Claude Code uses only http:// "
     L"proxies. Write it as http://host:port."},
    {"pa_none", L"Tin nhắn thử không nhận được trả lời: kiểm tra kết nối Internet.",
     L"The test message got no answer: check the internet connection."},
    {"px_t", L"Proxy cho Claude Code", L"Proxy for Claude Code"},
    {"px_ask",
     L"Tin nhắn thử của Claude Code không đi thẳng tới gateway được, nhưng qua proxy của Windows %1 thì được.\n\n"
     L"Claude Code không dùng cài đặt proxy của Windows. Đặt HTTPS_PROXY=%1 cho Claude Code?",
     L"Claude Code's test message could not reach the gateway directly, but it did through the Windows proxy "
     L"%1.\n\nClaude Code does not use the Windows proxy settings. Set HTTPS_PROXY=%1 for Claude Code?"},
    {"px_set", L"Đã đặt HTTPS_PROXY=%1 cho Claude Code; Reset sẽ gỡ nó ra.",
     L"HTTPS_PROXY=%1 is set for Claude Code; Reset takes it out again."},
    {"px_no",
     L"Claude Code tới được gateway qua proxy của Windows %1. Để dùng nó, đặt HTTPS_PROXY=%1 cho Claude Code, hoặc "
     L"bấm Áp dụng lại rồi chọn Yes.",
     L"Claude Code does reach the gateway through the Windows proxy %1. To use it, set HTTPS_PROXY=%1 for Claude "
     L"Code, or press Apply again and answer Yes."},
    {"px_fail", L"Không ghi được HTTPS_PROXY=%1 vào ~\\.claude\\settings.json; Claude Code vẫn đi thẳng.",
     L"HTTPS_PROXY=%1 could not be written to ~\\.claude\\settings.json; Claude Code still goes direct."},
    {"key", L"API KEY", L"API KEY"},
    {"gw", L"Gateway: " GATEWAY_HOST L" · x-api-key", L"Gateway: " GATEWAY_HOST L" · x-api-key"},
    {"no_claude", L"Không tìm thấy Claude Desktop.\n\nTải tại " DOWNLOAD_ADDRESS,
     L"Claude Desktop not found.\n\nDownload: " DOWNLOAD_ADDRESS},
};

static_assert(sizeof(Catalogue) / sizeof(Catalogue[0]) == 110);

}  // namespace

WString UiTextWith(const char* key, const WString& first, const WString& second) {
    WString filled = UiText(key);
    for (const auto& [mark, value] : {std::pair<const wchar_t*, const WString&>{L"%1", first}, {L"%2", second}}) {
        if (const size_t at = filled.find(mark); at != WString::npos) filled.replace(at, 2, value);
    }
    return filled;
}

const wchar_t* UiText(const char* key) {
    for (const CatalogueEntry& entry : Catalogue) {
        if (std::strcmp(entry.key, key) == 0) return g_state.UiLanguage == 1 ? entry.vietnamese : entry.english;
    }
    return L"";
}

const wchar_t* BusyText(BusyStep step) {
    switch (step) {
        case BusyStep::CheckingKey: return UiText("busy_key");
        case BusyStep::Writing: return UiText("busy_write");
        case BusyStep::Proving: return UiText("busy_proof");
        case BusyStep::Removing: return UiText("busy_reset");
        case BusyStep::None: break;
    }
    return L"";
}
