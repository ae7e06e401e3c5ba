/*
 * Serves every text the window shows from one table of entries, each holding a lookup key and its
 * Vietnamese and English text in UTF-8. UiText finds an entry by comparing keys in table order,
 * picks the language from g_state.UiLanguage, widens that text once into the g_widened cache and
 * hands back a pointer into the cache. UiTextWith builds on UiText, copying the chosen text into a
 * new string and filling its %1 and %2 marks. BusyText maps each busy step to one entry, and
 * CatalogueKeys lists every key in table order. The cache is shared state with no locking, so
 * calls belong on the window's thread.
 */
#include "ui/text_catalogue.h"

#include "ui/window_state.h"

#include <cstring>
#include <utility>

namespace {

// The texts join this with their own words by adjacent-literal concatenation at compile time, so
// it must expand to a narrow string literal. A macro ignores the anonymous namespace and stays
// defined for the rest of this translation unit.
#define GATEWAY_HOST TWK_GATEWAY_HOST
// Built the same way: the base must be a narrow literal, and "/check" is glued straight onto its
// end. A base that already ends in a slash would give a doubled slash here.
#define KEY_CHECK_ADDRESS TWK_GATEWAY_BASE_URL "/check"
// Used only in the text shown when the desktop program cannot be found.
#define DOWNLOAD_ADDRESS "https://claude.ai/download"

// The texts are kept in UTF-8, half the room of UTF-16 in the program, and
// each is widened once, when it is first shown.
struct CatalogueEntry {
    // Compared with std::strcmp against the caller's key. If two entries ever shared a key, the
    // earlier one would always win and the later would never be shown.
    const char* key;
    // Shown when g_state.UiLanguage is 1, and cached in column 1 of g_widened. A text may carry %1
    // or %2 marks that only UiTextWith fills in; UiText returns them unfilled.
    const char* vietnamese;
    // Shown for any other language value, and cached in column 0 of g_widened.
    const char* english;
};

// The position of an entry is also its row in g_widened, so reordering entries is harmless, but
// their count must match the check below.
constexpr CatalogueEntry Catalogue[] = {
    {"sub", "Key DeepSeek → Claude Desktop + Claude Code", "DeepSeek key → Claude Desktop + Claude Code"},
    {"show", "Hiện key", "Show key"},
    {"login", "Áp dụng", "Apply"},
    {"reset", "Reset", "Reset"},
    {"open", "Mở Claude", "Open Claude"},
    {"status", "TRẠNG THÁI", "STATUS"},
    {"idle", "Chưa cấu hình", "Not configured"},
    {"footer",
     "Chỉ dùng key DeepSeek. Áp dụng 1 lần cho cả Claude Desktop (Continue with Gateway) và Claude Code CLI / "
     "extension (~/.claude/settings.json). Model: deepseek-v4.1-flash, glm-5.3-flash.",
     "DeepSeek keys only. One apply sets up Claude Desktop (Continue with Gateway) and Claude Code CLI / extension "
     "(~/.claude/settings.json). Models: deepseek-v4.1-flash, glm-5.3-flash."},
    {"lang", "EN", "VI"},
    {"empty", "Vui lòng nhập API key.", "Please enter your API key."},
    {"bad", "Key không hợp lệ. Kiểm tra lại.", "Invalid key. Check and try again."},
    {"not_ds", "Key này không phải key DeepSeek.\n\nKey Claude dùng Corvane; key DeepSeek mới dùng tool này.",
     "This is not a DeepSeek key.\n\nUse Corvane for Claude keys; this tool is for DeepSeek keys."},
    {"denied", "Key sai, bị khoá hoặc đã hết hạn.\n\nKiểm tra key tại " KEY_CHECK_ADDRESS,
     "Key is wrong, disabled or expired.\n\nCheck it at " KEY_CHECK_ADDRESS},
    {"ok_t", "Thành công", "Success"},
    {"ok",
     "Đã ghi key DeepSeek cho Claude Desktop và Claude Code.\n\nClaude Desktop: thoát hẳn rồi mở lại → Continue with "
     "Gateway.\nClaude Code: chạy lại claude.\nVS Code/Cursor: reload window (Ctrl+Shift+P → Reload Window).",
     "DeepSeek key applied for Claude Desktop and Claude Code.\n\nClaude Desktop: fully quit and reopen → Continue "
     "with Gateway.\nClaude Code: restart claude.\nVS Code/Cursor: reload window (Ctrl+Shift+P → Reload Window)."},
    {"ok_update",
     "Đã đổi key. Lịch sử chat được giữ nguyên.\n\nClaude Desktop: thoát hẳn rồi mở lại.\nVS Code/Cursor: reload "
     "window nếu đang mở.",
     "Key updated. Chat history is preserved.\n\nClaude Desktop: fully quit and reopen.\nVS Code/Cursor: reload "
     "window if open."},
    {"ok_r",
     "Đã ghi key DeepSeek cho Claude Desktop và Claude Code.\n\nClaude Desktop: Tarnwick đã đóng nó để ghi, và mở "
     "lại khi bạn đóng thông báo này → Continue with Gateway.\nClaude Code: chạy lại claude.\nVS Code/Cursor: reload "
     "window (Ctrl+Shift+P → Reload Window).",
     "DeepSeek key applied for Claude Desktop and Claude Code.\n\nClaude Desktop: Tarnwick closed it to write, and "
     "starts it again when you close this message → Continue with Gateway.\nClaude Code: restart claude.\nVS "
     "Code/Cursor: reload window (Ctrl+Shift+P → Reload Window)."},
    {"ok_update_r",
     "Đã đổi key. Lịch sử chat được giữ nguyên.\n\nClaude Desktop: Tarnwick đã đóng nó để ghi, và mở lại khi bạn "
     "đóng thông báo này.\nVS Code/Cursor: reload window nếu đang mở.",
     "Key updated. Chat history is preserved.\n\nClaude Desktop: Tarnwick closed it to write, and starts it again "
     "when you close this message.\nVS Code/Cursor: reload window if open."},
    {"moved", "Dữ liệu Claude Code của %1 đã được chuyển vào Thùng rác.",
     "The Claude Code data of %1 went to the Recycle Bin."},
    {"q_t", "Trước khi ghi", "Before writing"},
    {"q_close",
     "Claude Desktop đang chạy. Tarnwick sẽ đóng nó để ghi cấu hình, rồi mở lại khi xong. Bản nháp hay việc đang "
     "chạy trong Claude Desktop có thể bị mất.\n\nĐóng Claude Desktop và ghi cấu hình?",
     "Claude Desktop is running. Tarnwick will close it to write the configuration, and start it again when done. "
     "A draft or a running task in Claude Desktop may be lost.\n\nClose Claude Desktop and write the configuration?"},
    {"q_move",
     "Đây là lần Áp dụng đầu: dữ liệu Claude Code của %1 sẽ được chuyển vào Thùng rác, nơi bạn lấy lại được, để "
     "tiện ích dùng cấu hình mới.\n\nChuyển dữ liệu đó và ghi cấu hình?",
     "This is a first Apply: the Claude Code data of %1 will go to the Recycle Bin, from where you can restore it, "
     "so that the extension takes the new configuration.\n\nMove that data and write the configuration?"},
    {"q_both",
     "Trước khi ghi cấu hình, Tarnwick sẽ:\n• đóng Claude Desktop đang chạy, rồi mở lại khi xong (bản nháp hay việc "
     "đang chạy trong đó có thể bị mất);\n• chuyển dữ liệu Claude Code của %1 vào Thùng rác, nơi bạn lấy lại "
     "được.\n\nTiếp tục?",
     "Before it writes the configuration, Tarnwick will:\n• close Claude Desktop, which is running, and start it "
     "again when done (a draft or a running task in it may be lost);\n• move the Claude Code data of %1 to the "
     "Recycle Bin, from where you can restore it.\n\nGo on?"},
    {"nw_t", "Chưa ghi gì", "Nothing written"},
    {"not_written", "Chưa ghi gì: Claude Desktop và dữ liệu của các trình soạn thảo vẫn như cũ.",
     "Nothing was written: Claude Desktop and the editors' data are as they were."},
    {"fail", "Thất bại", "Failed"},
    {"fail_w", "Không ghi được cấu hình.\n\nĐóng Claude Desktop rồi thử lại.",
     "Could not write config.\n\nQuit Claude Desktop and try again."},
    {"fail_cc",
     "Không sửa được ~\\.claude\\settings.json: tệp có những tên mục trùng nhau, hoặc chỉ khác nhau ở chữ hoa, "
     "chữ thường (ví dụ \"env\" và \"ENV\"). Claude Code sẽ không đọc được cấu hình ghi vào đó, nên Tarnwick để "
     "nguyên tệp.\n\nSửa tệp cho mỗi tên chỉ còn một lần rồi bấm Áp dụng lại.",
     "Could not edit ~\\.claude\\settings.json: it has names that repeat or differ only in case (such as \"env\" "
     "and \"ENV\"). Claude Code would not read a configuration written there, so Tarnwick left the file as it "
     "was.\n\nFix the file so that each name appears once, then press Apply again."},
    {"fail_busy",
     "Một chương trình khác (thường là Claude Code) cứ sửa %1 trong lúc Tarnwick ghi nó, nên Tarnwick không ghi "
     "đè lên: thay đổi của chương trình đó vẫn còn nguyên.\n\nĐóng Claude Code rồi bấm Áp dụng lại.",
     "Another program (usually Claude Code) kept changing %1 while Tarnwick was writing it, so Tarnwick did not "
     "write over it: that program's changes stand.\n\nQuit Claude Code, then press Apply again."},
    {"warn_t", "Đã ghi, nhưng có thiết lập khác quyết định", "Written, but something else decides"},
    {"mg_desk",
     "Claude Desktop sẽ không dùng hồ sơ này: chính sách quản lý trong %1 được ưu tiên, và khi có nó, Claude "
     "Desktop bỏ qua toàn bộ hồ sơ gateway.",
     "Claude Desktop will not use this profile: the managed policy in %1 comes first, and while it is there "
     "Claude Desktop ignores the whole gateway profile."},
    {"mg_desk_bad",
     "Claude Desktop có thể không dùng hồ sơ này: có chính sách quản lý trong %1 nhưng không đọc được.",
     "Claude Desktop may not use this profile: there is a managed policy in %1, but it could not be read."},
    {"mg_code", "Claude Code lấy %2 từ %1, thay cho giá trị Tarnwick đã ghi.",
     "Claude Code takes %2 from %1 instead of what Tarnwick wrote."},
    {"mg_code_bad",
     "Claude Code có thể không dùng cấu hình vừa ghi: có thiết lập quản lý trong %1 nhưng không đọc được.",
     "Claude Code may not use what was written: there are managed settings in %1, but they could not be read."},
    {"mg_ask", "Tarnwick không gỡ các thiết lập này. Hãy hỏi người quản lý máy.",
     "Tarnwick does not remove these settings. Ask whoever manages this computer."},
    {"mg_line_d", "Claude Desktop: theo chính sách", "Claude Desktop: managed by policy"},
    {"mg_line_c", "Claude Code: theo thiết lập quản lý", "Claude Code: managed settings decide"},
    {"mg_line_b", "Desktop + Code: theo chính sách", "Desktop + Code: managed by policy"},
    {"key_name", "&API key", "&API key"},
    {"show_name", "&Hiện key", "&Show key"},
    {"login_name", "Á&p dụng", "A&pply"},
    {"reset_name", "&Reset", "&Reset"},
    {"open_name", "Mở &Claude", "Open &Claude"},
    {"lang_name", "&English", "Tiếng &Việt"},
    {"status_name", "Trạng thái", "Status"},
    {"rst_t", "Reset", "Reset"},
    {"rst_a",
     "Xóa cấu hình DeepSeek của Claude Desktop + Claude Code trên máy này?\n\nNếu Tarnwick đã cấu hình máy này, dữ "
     "liệu của tiện ích Claude Code trong VS Code, Cursor và các trình soạn thảo khác sẽ được chuyển vào Thùng rác "
     "(Recycle Bin), để bạn lấy lại được nếu cần.",
     "Remove the DeepSeek config for Claude Desktop + Claude Code on this device?\n\nIf Tarnwick configured this "
     "device, the Claude Code extension's storage in VS Code, Cursor and the other editors goes to the Recycle Bin, "
     "where you can get it back if you need it."},
    {"rst_ok", "Đã reset.\n\nKhởi động lại Claude Desktop / reload VS Code nếu đang mở.",
     "Reset done.\n\nRestart Claude Desktop / reload VS Code if open."},
    {"rst_d", "Reset xong", "Reset complete"},
    {"rst_bak",
     "Đã gỡ cấu hình, nhưng bản sao lưu này của Claude Code vẫn còn mục gateway (có thể có cả key). Xoá tệp, hoặc "
     "xoá các mục đó, rồi bấm Reset lại:\n\n%1",
     "The configuration is removed, but this Claude Code backup still holds gateway entries (possibly a key). "
     "Delete the file, or those entries, then press Reset again:\n\n%1"},
    {"note_t", "Đã ghi, hãy đọc thêm", "Written, please read on"},
    {"n_desk_bak", "Tarnwick không đọc được một tệp của Claude Desktop, nên đã giữ nó ở %1 rồi ghi tệp mới.",
     "Tarnwick could not read a file of Claude Desktop's, so it kept it as %1 and wrote a new one."},
    {"n_cc_bak",
     "Tarnwick không đọc được ~\\.claude\\settings.json (không phải JSON, không phải UTF-8, lồng quá sâu, \"env\" "
     "không phải object, hoặc JSON mà Claude Code từ chối: chú thích, dấu phẩy thừa, NaN, số quá lớn, "
     "surrogate lẻ), nên đã giữ nó ở %1 rồi ghi tệp mới. Hook, quyền và các thiết lập khác của bạn "
     "nằm trong tệp đó: hãy chép những gì bạn cần sang settings.json.",
     "Tarnwick could not read ~\\.claude\\settings.json (not JSON, not UTF-8, nested too deep, an \"env\" that is "
     "not an object, or JSON that Claude Code refuses: comments, trailing commas, NaN, numbers out of "
     "range, lone surrogates), so it kept it as %1 and wrote a new one. Your hooks, permissions and other settings are "
     "in that file: copy what you need back into settings.json."},
    {"n_rec_bak",
     "Không đọc được bản ghi các giá trị riêng của bạn cho Claude Code; Tarnwick đã giữ nó ở %1 và bắt đầu bản "
     "ghi mới.",
     "Tarnwick's record of your own Claude Code values could not be read; it was kept as %1 and a new one "
     "started."},
    {"n_cc_key",
     "Không gỡ được key đã lưu trong ~\\.claude.json: tệp ở dạng mã hoá mà Tarnwick không sửa (như UTF-16), hoặc "
     "không đọc được. Claude Code có thể vẫn dùng key đó.",
     "The key stored in ~\\.claude.json could not be removed: the file is in an encoding that Tarnwick does not "
     "edit (such as UTF-16), or could not be read. Claude Code may still use that key."},
    {"rst_left",
     "Reset chưa gỡ được hết cấu hình: những tệp dưới đây vẫn còn giữ giá trị của Tarnwick, thường vì một chương "
     "trình khác đang mở chúng.\n\nĐóng Claude Desktop, Claude Code và trình soạn thảo rồi bấm Reset lại.",
     "Reset could not remove the whole configuration: the files below still hold values of Tarnwick's, usually "
     "because another program has them open.\n\nQuit Claude Desktop, Claude Code and your editors, then press Reset "
     "again."},
    {"n_left_key", "%1 vẫn còn giữ key.", "%1 still holds the key."},
    {"n_left", "%1 vẫn còn giữ: %2.", "%1 still holds: %2."},
    {"n_recycle",
     "Thùng rác không nhận được thư mục này (Thùng rác bị tắt, quá nhỏ hoặc ở ổ khác), nên Tarnwick để nguyên nó, "
     "không xoá hẳn:\n%1\n\nNếu Claude Code trong trình soạn thảo đó còn dùng key cũ, hãy tự chuyển thư mục đó "
     "đi chỗ khác.",
     "The Recycle Bin could not take this folder (turned off, too small or on another drive), so Tarnwick left it "
     "where it is and deleted nothing for good:\n%1\n\nIf Claude Code in that editor still uses an old key, move "
     "that folder away yourself."},
    {"rst_cc",
     "Không sửa được ~\\.claude\\settings.json: tệp có những tên mục trùng nhau, hoặc chỉ khác nhau ở chữ hoa, "
     "chữ thường (ví dụ \"env\" và \"ENV\"). "
     "Tarnwick để nguyên tệp, nên các mục gateway vẫn còn trong đó.\n\nSửa "
     "tệp cho mỗi tên chỉ còn một lần rồi bấm Reset lại.",
     "Could not edit ~\\.claude\\settings.json: it has names that repeat or differ only in case (such as \"env\" "
     "and \"ENV\"). Tarnwick left the file as it was, so its gateway entries are still there.\n\nFix the file so "
     "that each name appears once, then press Reset again."},
    {"rst_unread",
     "Không đọc hay sửa được %1 (không phải JSON, không phải UTF-8, lồng quá sâu, \"env\" không phải object, "
     "hoặc JSON mà Claude Code từ chối), nên Tarnwick để nguyên tệp: các mục gateway có thể vẫn còn, và giá trị riêng của bạn chưa được trả "
     "lại. Bản ghi các giá trị đó vẫn nằm ở tarnwick-originals.json bên cạnh.\n\nSửa tệp rồi bấm Reset lại.",
     "Could not read or edit %1 (not JSON, not UTF-8, nested too deep, an \"env\" that is not an object, or JSON "
     "that Claude Code refuses), so Tarnwick left it as it was: gateway entries may still be in it, and your own values were not put back. "
     "The record of them stays in tarnwick-originals.json beside it.\n\nFix the file, then press Reset again."},
    {"rst_rec",
     "Không đọc được bản ghi các giá trị riêng của bạn cho Claude Code (%1). Tarnwick đã gỡ những giá trị nhận ra "
     "là của mình, nhưng không trả lại được giá trị của bạn; bản ghi được giữ nguyên để không mất gì. Chép những "
     "gì bạn cần từ đó sang settings.json rồi xoá nó.",
     "Tarnwick's record of your own Claude Code values (%1) could not be read. Tarnwick removed the values it "
     "recognises as its own, but could not put yours back; the record is kept so that nothing is lost. Copy "
     "what you need from it into settings.json, then delete it."},
    {"busy_key", "Đang kiểm tra key…", "Checking the key…"},
    {"busy_write", "Đang ghi cấu hình…", "Writing the configuration…"},
    {"busy_reset", "Đang gỡ cấu hình…", "Removing the configuration…"},
    {"stop_name", "&Dừng chờ", "Stop &waiting"},
    {"key_hidden", "ẩn", "hidden"},
    {"stop_t", "Đã dừng", "Stopped"},
    {"stopped", "Đã dừng chờ gateway. Chưa ghi gì: cấu hình vẫn như trước.",
     "Stopped waiting for the gateway. Nothing was written: the configuration is as it was."},
    {"signed", "Đã cấu hình", "Configured"},
    {"half", "Chưa xong: bấm Áp dụng lại", "Incomplete: press Apply again"},
    {"n_held",
     "Một chương trình khác đang mở %1 (thường là Claude Desktop), nên Tarnwick không ghi gì vào thư mục đó. Đóng "
     "chương trình đó rồi bấm Áp dụng lại.",
     "Another program holds %1 open (usually Claude Desktop), so Tarnwick wrote nothing in that folder. Close that "
     "program, then press Apply again."},
    {"n_held_rst",
     "Một chương trình khác đang mở %1 (thường là Claude Desktop), nên Tarnwick không gỡ gì ở thư mục đó, và để "
     "nguyên cấu hình của Claude Code để lần Reset sau trả lại đủ. Đóng chương trình đó rồi bấm Reset lại.",
     "Another program holds %1 open (usually Claude Desktop), so Tarnwick removed nothing in that folder, and left "
     "Claude Code's configuration for the next Reset to give back whole. Close that program, then press Reset "
     "again."},
    {"n_half",
     "Tarnwick đã ghi cấu hình cho Claude Desktop, nhưng chưa ghi được cho Claude Code: cấu hình chưa xong. Sửa "
     "theo hướng dẫn trên rồi bấm Áp dụng lại.",
     "Claude Desktop's configuration was written, but Claude Code's was not: the configuration is incomplete. Fix "
     "what is said above, then press Apply again."},
    {"n_closed", "Claude Desktop đã được đóng để ghi cấu hình.", "Claude Desktop was closed to write it."},
    {"busy_proof", "Đang gửi tin nhắn thử…", "Sending a test message…"},
    {"pf_t", "Đã ghi, nhưng tin nhắn thử chưa qua", "Written, but a test message did not get through"},
    {"pf_ok_head", "Tin nhắn thử:", "Test messages:"},
    {"pf_bad_head", "Cấu hình đã được ghi, nhưng tin nhắn thử chưa qua được:",
     "The configuration was written, but a test message did not get through:"},
    {"pf_unchecked", "Việc kiểm tra key không nhận được trả lời; các dòng trên cho biết vì sao.",
     "The key check got no answer; the lines above say why."},
    {"pf_dec", ",", "."},
    {"pf_ok", "trả lời sau %1 giây", "answered in %1 s"},
    {"pf_bal", "hết số dư", "no balance"},
    {"pf_model", "model chưa được bật cho key này", "model not enabled for this key"},
    {"pf_beta", "header anthropic-beta bị từ chối", "anthropic-beta header refused"},
    {"pf_hdr", "header %1 bị từ chối", "%1 header refused"},
    {"pf_rate", "bị giới hạn tần suất", "rate-limited"},
    {"pf_busy", "gateway quá tải", "gateway overloaded"},
    {"pf_5xx", "lỗi máy chủ (HTTP %1)", "server error (HTTP %1)"},
    {"pf_ref", "bị từ chối (HTTP %1)", "refused (HTTP %1)"},
    {"pf_redir", "bị chuyển hướng (không đi theo)", "redirected (not followed)"},
    {"pf_dns", "không tìm thấy tên", "name not found"},
    {"pf_conn", "không kết nối được", "connection refused"},
    {"pf_time", "không trả lời kịp", "no answer in time"},
    {"pf_ca", "chứng chỉ không được tin cậy", "certificate not trusted"},
    {"pf_cn", "chứng chỉ không khớp tên", "certificate name does not match"},
    {"pf_407", "proxy đòi đăng nhập", "the proxy asks for a sign-in"},
    {"pf_socks", "proxy không được hỗ trợ", "proxy not supported"},
    {"pf_none", "không có trả lời", "no answer"},
    {"pf_noend", "không có câu trả lời trọn vẹn", "no proper answer"},
    {"pa_noend",
     "Câu trả lời của gateway bị đứt giữa chừng, hoặc cứ kéo dài mà không kết thúc: thử lại sau, hoặc báo cho bên "
     "vận hành gateway.",
     "The gateway's answer broke off, or went on without ever ending: try again later, or tell whoever runs the "
     "gateway."},
    {"pa_bal", "Tài khoản gateway đã hết số dư hoặc tín dụng: hãy nạp thêm rồi gửi lại.",
     "The gateway account has no balance or credit left: top it up, then send again."},
    {"pa_model", "Model %1 chưa được bật cho key này: bật model đó cho key, hoặc hỏi bên cấp key.",
     "The model %1 is not enabled for this key: enable it for the key, or ask whoever issued the key."},
    {"pa_beta",
     "Gateway từ chối header anthropic-beta: thêm CLAUDE_CODE_DISABLE_EXPERIMENTAL_BETAS=1 vào env của Claude Code.",
     "The gateway refuses the anthropic-beta header: add CLAUDE_CODE_DISABLE_EXPERIMENTAL_BETAS=1 to Claude Code's "
     "env."},
    {"pa_hdr",
     "Gateway không nhận key qua header %2 mà %1 gửi, nên %1 không dùng được key này ở đây. Hỏi bên cấp key.",
     "The gateway does not take the key in the %2 header that %1 sends, so %1 cannot use this key here. Ask whoever "
     "issued the key."},
    {"pa_rate", "Gateway đang giới hạn yêu cầu của key này: thử lại sau %1 giây.",
     "The gateway is limiting this key's requests: try again in %1 seconds."},
    {"pa_rate_n", "Gateway đang giới hạn yêu cầu của key này: thử lại sau ít phút.",
     "The gateway is limiting this key's requests: try again in a few minutes."},
    {"pa_busy", "Gateway đang quá tải hoặc gặp lỗi: thử lại sau ít phút.",
     "The gateway is overloaded or had an error: try again in a few minutes."},
    {"pa_ref", "Gateway từ chối tin nhắn thử: kiểm tra key tại " KEY_CHECK_ADDRESS,
     "The gateway refused the test message: check the key at " KEY_CHECK_ADDRESS},
    {"pa_redir",
     "Địa chỉ gateway trả về một chuyển hướng, và Tarnwick không gửi key đi nơi khác. Một trang đăng nhập mạng "
     "hoặc proxy có thể đang chặn: kiểm tra mạng.",
     "The gateway's address answered with a redirect, and Tarnwick does not send the key elsewhere. A network "
     "sign-in page or a proxy may stand in the way: check the network."},
    {"pa_dns", "Không tìm thấy tên " GATEWAY_HOST ": kiểm tra kết nối Internet.",
     "The name " GATEWAY_HOST " could not be found: check the internet connection."},
    {"pa_conn", "Không kết nối được tới gateway: kiểm tra kết nối Internet, tường lửa hoặc proxy.",
     "Could not connect to the gateway: check the internet connection, the firewall or the proxy."},
    {"pa_time", "Gateway không trả lời kịp: kiểm tra kết nối rồi thử lại.",
     "The gateway did not answer in time: check the connection, then try again."},
    {"pa_ca",
     "Máy này không tin cậy chứng chỉ của gateway: một chương trình soi HTTPS (phần mềm diệt virus, proxy công "
     "ty) có thể đang chen vào. Hỏi người quản lý mạng.",
     "This computer does not trust the gateway's certificate: a program that inspects HTTPS (antivirus, a company "
     "proxy) may stand in between. Ask whoever runs the network."},
    {"pa_cn",
     "Chứng chỉ nhận được không mang tên " GATEWAY_HOST ": có thứ gì đó trên mạng đang chen vào. Hỏi người quản lý "
     "mạng.",
     "The certificate received does not carry the name " GATEWAY_HOST ": something on the network stands in "
     "between. Ask whoever runs the network."},
    {"pa_407",
     "Proxy %1 đòi đăng nhập, mà Tarnwick không hỗ trợ proxy cần đăng nhập. Hỏi người quản lý mạng một proxy "
     "không cần đăng nhập, hoặc cho đi thẳng tới " GATEWAY_HOST ".",
     "The proxy %1 asks for a sign-in, and Tarnwick does not support proxies that need one. Ask whoever runs the "
     "network for one that does not, or for a direct way to " GATEWAY_HOST "."},
    {"pa_socks",
     "Proxy của Claude Code (HTTPS_PROXY) là proxy SOCKS hoặc thiếu http://, mà Claude Code chỉ dùng proxy "
     "http://. Ghi nó dạng http://máy:cổng.",
     "Claude Code's proxy (HTTPS_PROXY) is a SOCKS proxy or lacks its scheme, and Claude Code uses only http:// "
     "proxies. Write it as http://host:port."},
    {"pa_none", "Tin nhắn thử không nhận được trả lời: kiểm tra kết nối Internet.",
     "The test message got no answer: check the internet connection."},
    {"px_t", "Proxy cho Claude Code", "Proxy for Claude Code"},
    {"px_ask",
     "Tin nhắn thử của Claude Code không đi thẳng tới gateway được, nhưng qua proxy của Windows %1 thì được.\n\n"
     "Claude Code không dùng cài đặt proxy của Windows. Đặt HTTPS_PROXY=%1 cho Claude Code?",
     "Claude Code's test message could not reach the gateway directly, but it did through the Windows proxy "
     "%1.\n\nClaude Code does not use the Windows proxy settings. Set HTTPS_PROXY=%1 for Claude Code?"},
    {"px_set", "Đã đặt HTTPS_PROXY=%1 cho Claude Code; Reset sẽ gỡ nó ra.",
     "HTTPS_PROXY=%1 is set for Claude Code; Reset takes it out again."},
    {"px_no",
     "Claude Code tới được gateway qua proxy của Windows %1. Để dùng nó, đặt HTTPS_PROXY=%1 cho Claude Code, hoặc "
     "bấm Áp dụng lại rồi chọn Yes.",
     "Claude Code does reach the gateway through the Windows proxy %1. To use it, set HTTPS_PROXY=%1 for Claude "
     "Code, or press Apply again and answer Yes."},
    {"px_fail", "Không ghi được HTTPS_PROXY=%1 vào ~\\.claude\\settings.json; Claude Code vẫn đi thẳng.",
     "HTTPS_PROXY=%1 could not be written to ~\\.claude\\settings.json; Claude Code still goes direct."},
    {"key", "API KEY", "API KEY"},
    {"gw", "Gateway: " GATEWAY_HOST " · x-api-key", "Gateway: " GATEWAY_HOST " · x-api-key"},
    {"no_claude", "Không tìm thấy Claude Desktop.\n\nTải tại " DOWNLOAD_ADDRESS,
     "Claude Desktop not found.\n\nDownload: " DOWNLOAD_ADDRESS},
};

// Sizes both the lookup loop and the first dimension of g_widened, so the cache always has one row
// per entry.
constexpr size_t CatalogueSize = sizeof(Catalogue) / sizeof(Catalogue[0]);
// Pins the table at 126 entries: adding or removing an entry stops the build until this number is
// changed as well, which makes a lost or duplicated line show up at compile time.
static_assert(CatalogueSize == 126);

// Filled on the window's thread, the only one that shows texts.
WString g_widened[CatalogueSize][2];

}  // namespace

// Works on a copy of the current language's text, so the cached catalogue text is never changed.
// For example, the English "n_left" text "%1 still holds: %2." with first L"settings.json" and
// second L"env" gives L"settings.json still holds: env.". An unknown key gives an empty result,
// because UiText returns L"" for it.
WString UiTextWith(const char* key, const WString& first, const WString& second) {
    // One pass: every mark is filled, and a value that holds a mark itself
    // stays as it is.
    const std::wstring_view text = UiText(key);
    // Built fresh, so whatever is pasted in is never rescanned: if first holds "%2", the result
    // keeps a literal "%2". Only the template is scanned.
    WString filled;
    // Goes through the template one wide character at a time. A mark is always exactly two
    // characters, % and a digit.
    for (size_t at = 0; at < text.size(); ++at) {
        // At the last character there is nothing after it, so next becomes L'\0'. A trailing '%'
        // is then copied as it is, and text is never read past its end.
        const wchar_t next = at + 1 < text.size() ? text[at + 1] : L'\0';
        // Only %1 and %2 count as marks. "%3", "%%" or a '%' before any other character are copied
        // literally, and the character after the '%' is handled by the next round.
        if (text[at] == L'%' && (next == L'1' || next == L'2')) {
            // The default second is an empty WString, so a text with %2 filled through the
            // one-argument form simply loses the mark.
            filled += next == L'1' ? first : second;
            // Skips the digit: together with the loop's own ++at, the scan resumes just after the
            // two-character mark.
            ++at;
        } else {
            // Every other character, including a lone '%', is appended unchanged.
            filled += text[at];
        }
    }
    // Returned by value, so unlike UiText's pointer it does not depend on the cache staying as it
    // is.
    return filled;
}

// Returns the keys in table order, which gives 126 of them while the check above holds.
std::vector<const char*> CatalogueKeys() {
    // Each element points at a string literal in the table, which has static storage, so the
    // pointers stay valid for the life of the program.
    std::vector<const char*> keys;
    for (const auto& entry : Catalogue) keys.push_back(entry.key);
    return keys;
}

// Returns a pointer into g_widened, or into a static literal for an unknown key, so the result is
// never null. A pointer into the cache stays valid because an entry that already holds text is
// never assigned again. Each call compares keys one by one, up to 126 of them.
const wchar_t* UiText(const char* key) {
    // Only the value 1 selects Vietnamese; every other value, including 0 or any unexpected
    // number, falls back to English. The bool then serves as the column index: false is 0, true is
    // 1.
    const bool vietnamese = g_state.UiLanguage == 1;
    // The scan stops at the first match, so the cost grows with the entry's position in the table.
    for (size_t i = 0; i < CatalogueSize; ++i) {
        // Keys are compared by content rather than by address, so a key built at run time matches
        // as well as a literal one.
        if (std::strcmp(Catalogue[i].key, key) != 0) continue;
        // A reference, so the widened text is stored straight into the cache slot for this entry
        // and language.
        WString& text = g_widened[i][vietnamese];
        // The text is widened only on its first request for this entry and language; later calls
        // find the slot filled and reuse it. Switching language fills the other column, and both
        // columns then stay cached.
        if (text.empty()) text = Utf8ToWide(vietnamese ? Catalogue[i].vietnamese : Catalogue[i].english);
        // Points into the cached WString. Because a filled slot is never written again, an earlier
        // pointer stays valid after other keys or the other language are looked up.
        return text.c_str();
    }
    // An unknown key gives an empty static literal rather than null, so callers can append or show
    // the result without checking it first.
    return L"";
}

// Maps each busy step to the catalogue key for its status text, in the current language, through
// UiText.
const wchar_t* BusyText(BusyStep step) {
    // Each named step is listed and there is no default label, so a step added later falls through
    // to the empty text below until it gets a case of its own.
    switch (step) {
        case BusyStep::CheckingKey: return UiText("busy_key");
        case BusyStep::Writing: return UiText("busy_write");
        case BusyStep::Proving: return UiText("busy_proof");
        case BusyStep::Removing: return UiText("busy_reset");
        // No step is running, so there is nothing to report; this ends the switch and leads to the
        // empty text below.
        case BusyStep::None: break;
    }
    // Reached for BusyStep::None and for any value the switch does not name; like UiText, it
    // returns an empty literal rather than null.
    return L"";
}
