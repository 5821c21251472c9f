#include "app/operation_test/operation_runner.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "app/picker/page_marks.h"
#include "app/window/app_logging.h"
#include "app/window/form_controls.h"
#include "app/window/form_service.h"
#include "automation/late_bound.h"
#include "automation/nested_wait.h"
#include "page/lookup_rules.h"
#include "page/web_page.h"
#include "script/script_format.h"
#include "text/text_rules.h"

namespace app {
namespace {

enum class Operation { FillValue, ClickLink, ClickButton, RunScript };

struct KindRow {
    std::string_view kind;
    Operation operation;
};

// The kinds in the order they are compared with the selected item.
constexpr std::array<KindRow, 5> kKinds{{
    {script::kFillText, Operation::FillValue},
    {script::kFillTitle, Operation::FillValue},
    {script::kClickLink, Operation::ClickLink},
    {script::kClickButton, Operation::ClickButton},
    {script::kRunScript, Operation::RunScript},
}};

using controls::kBrowser;
using controls::kCodeField;
using controls::kCodeKindField;
using controls::kKindList;
// The flash is a courtesy: a page that does not take it soon is left alone.
constexpr std::chrono::milliseconds kFlashBudget{250};

std::string selectedKind(const FormService& window) {
    return window.comboItemText(kKindList, window.comboSelection(kKindList));
}

// Whether the browser shows a page of its own: a document that answers and
// is not the empty page the browser starts with.
bool showsAPage(const page::WebPage& page) {
    if (page.document.isEmpty()) return false;
    const std::string address = automation::readText(page.document, "URL");
    return !address.empty() && address.rfind("about:blank", 0) != 0;
}

page::lookup::Operation lookupOperation(Operation operation) {
    switch (operation) {
        case Operation::ClickLink:
            return page::lookup::Operation::ClickLink;
        case Operation::ClickButton:
            return page::lookup::Operation::ClickButton;
        default:
            return page::lookup::Operation::FindElement;
    }
}

// The lookup that the rulebook makes of the operation and the code kind, in
// words.
std::string lookupText(Operation operation, std::int32_t codeKind) {
    const std::string kind = "（代码种类 " + std::to_string(codeKind) + "）";
    switch (page::lookup::ruleFor(lookupOperation(operation), codeKind).lookup) {
        case page::lookup::Lookup::ById:
            return "按 ID 查找" + kind;
        case page::lookup::Lookup::ByName:
            return "按名称查找" + kind;
        case page::lookup::Lookup::ByPosition:
            return "按序号查找" + kind;
        case page::lookup::Lookup::ByText:
            return "按标题查找" + kind;
        case page::lookup::Lookup::ByAddress:
            return "按地址查找" + kind;
        case page::lookup::Lookup::None:
            break;
    }
    return "代码种类 " + std::to_string(codeKind) + " 不能用于点击（只能是 0 到 4）";
}

std::string notFound(const std::string& code, Operation operation, std::int32_t codeKind) {
    qCInfo(testLog).noquote()
        << "no element found with the code" << QString::fromStdString(code) << "and code kind"
        << codeKind << "(the rulebook looks"
        << page::lookup::lookupName(
               page::lookup::ruleFor(lookupOperation(operation), codeKind).lookup)
        << "for it)";
    return "没有找到元素：代码“" + code + "”，" + lookupText(operation, codeKind) + "。";
}

std::string fill(page::WebPage& page, const std::string& code, std::int32_t codeKind) {
    // The element that setValue will look up, looked up first so that the
    // message can tell a missing element from one that takes no value.
    const automation::AutomationObject element = page.findElement(code, codeKind);
    const bool filled = page.setValue(code, codeKind, kTestFillValue);
    if (element.isEmpty()) return notFound(code, Operation::FillValue, codeKind);
    if (!filled) {
        qCInfo(testLog).noquote() << "the element found with the code"
                                  << QString::fromStdString(code) << "took no value";
        return "找到了元素，但它不能填写：代码“" + code + "”，" +
               lookupText(Operation::FillValue, codeKind) + "。";
    }
    {
        const automation::WaitBudget budget(kFlashBudget);
        marks::flash(element);
    }
    return std::string("已填写：代码“") + code + "”" + lookupText(Operation::FillValue, codeKind) +
           "找到的元素填入了“" + kTestFillValue + "”。";
}

std::string click(page::WebPage& page, Operation operation, const std::string& code,
                  std::int32_t codeKind) {
    {
        const automation::WaitBudget budget(kFlashBudget);
        marks::watchClicks(page.document);
    }
    const bool clicked = operation == Operation::ClickLink ? page.clickLink(code, codeKind)
                                                           : page.clickButton(code, codeKind);
    {
        // Ends the watch in any case; a click that navigated leaves nothing
        // to flash.
        const automation::WaitBudget budget(kFlashBudget);
        marks::flashClicked(page.document);
    }
    if (!clicked) return notFound(code, operation, codeKind);
    return std::string(operation == Operation::ClickLink ? "已点击链接" : "已点击按钮") +
           "：代码“" + code + "”，" + lookupText(operation, codeKind) + "。";
}

std::string runOperation(FormService& window, page::WebPage& page, Operation operation) {
    const std::string code = window.controlText(kCodeField);
    if (operation == Operation::RunScript) {
        // The code kind is not read for a script: it may hold any text.
        page.runScript(code, "JavaScript");
        return "已在网页中执行脚本。";
    }
    const std::int32_t codeKind = text::toInteger(window.controlText(kCodeKindField));
    if (operation == Operation::FillValue) return fill(page, code, codeKind);
    return click(page, operation, code, codeKind);
}

}  // namespace

void runOperationTest(FormService& window) {
    page::WebPage page;
    page.attach(nullptr, window.controlHandle(kBrowser));
    std::optional<std::string> said;
    if (!showsAPage(page)) {
        qCInfo(testLog) << "the browser shows no page, or its page does not answer";
        said = "没有网页：浏览框里还没有打开网页，或网页没有应答。";
    } else {
        for (const KindRow& row : kKinds) {
            // Read anew for every kind, and compared byte for byte.
            if (text::equalBytes(selectedKind(window), row.kind)) {
                said = runOperation(window, page, row.operation);
            }
        }
        if (!said) qCInfo(testLog) << "no operation kind is selected";
    }
    window.showMessage("测试结束\n" + said.value_or("没有选择网页操作类，什么也没有做。"));
    page.destroy();
}

}  // namespace app
