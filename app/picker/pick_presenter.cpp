/*
 * Writes a picked element's reading into the form and builds a PickReport, which later calls
 * depend on. countLookups uses the report's code, operation, reading and page point to count each
 * lookup in the page's document. It also rebuilds the proposal by taking the element again at the
 * saved point, so it needs a report made by showReading. showProposal writes that proposal back
 * into the operation row. codeToolTip builds the tooltip text from the report alone.
 */
#include "app/picker/pick_presenter.h"

#include <QComboBox>
#include <QWidget>

#include "app/window/app_logging.h"
#include "app/window/form_controls.h"
#include "app/window/form_service.h"
#include "script/script_format.h"

namespace app {
namespace {

using page::ElementCodeKind;
using page::lookup::Operation;

// For example, countText(3, "元素") gives "3 个元素".
std::string countText(int count, const char* what) { return std::to_string(count) + " 个" + what; }

// One count of the rulebook; -1 for one the page did not answer, noted in
// the report.
int countOf(const automation::AutomationObject& document, Operation operation,
            const std::string& code, ElementCodeKind kind, PickReport& report) {
    // The kind is passed as its integer value. A missing answer marks the whole report
    // NotAnswered, and later counts cannot undo that, because Counted is set only once, before any
    // counting.
    const auto counted = page::lookup::count(document, operation, code, std::int32_t(kind));
    if (counted) return *counted;
    report.counting = Counting::NotAnswered;
    return -1;
}

}  // namespace

PickReport showReading(FormService& window, const marks::ElementReading& reading,
                       const std::optional<PagePoint>& where) {
    window.setControlText(controls::kNameField, reading.name);
    window.setControlText(controls::kIdField, reading.id);
    // The code is read back from the fields after they are written, so it matches what they show.
    const std::string id = window.controlText(controls::kIdField);
    // An id wins over a name: id "login" with name "user" gives the code "login" looked up by id.
    const std::string code = id.empty() ? window.controlText(controls::kNameField) : id;
    window.setControlText(controls::kCodeField, code);
    PickReport report;
    report.code = code;
    if (!code.empty()) {
        // An id is looked up by id, a name by name: each lookup takes its
        // own kind of code first.
        report.codeKind =
            std::int32_t(id.empty() ? ElementCodeKind::ByName : ElementCodeKind::ById);
        window.setControlText(controls::kCodeKindField, std::to_string(report.codeKind));
    }
    window.setControlText(controls::kInnerTextField, reading.innerText);
    window.setControlText(controls::kOuterHtmlField, reading.outerHtml);

    report.operation = page::lookup::operationFor(reading.tag, reading.type, reading.role);
    report.reading = reading;
    // The page point is kept so that proposeFor can take the same element again once the button is
    // up.
    if (where) report.pagePoint = std::make_pair(where->x, where->y);
    report.generatedId = !id.empty() && marks::looksGenerated(id);
    report.frameDepth = reading.frameDepth;
    report.crossOriginFrame = reading.crossOriginFrame;
    if (reading.box && where) report.box = onScreen(*reading.box, *where);
    // Returning early skips showToolTip, so the tooltip stays empty.
    if (!reading.found) {
        qCInfo(pickerLog) << "nothing lies at the point: the fields are empty";
        if (QWidget* field = window.control(controls::kCodeField)) field->setToolTip(QString());
        return report;
    }
    if (code.empty()) qCInfo(pickerLog) << "the element has neither id nor name: no code";
    showToolTip(window, report);
    return report;
}

namespace {

void proposeFor(const automation::AutomationObject& document, PickReport& report) {
    // Resetting first means that a failed retake leaves no proposal from an earlier pick behind.
    report.proposal.reset();
    if (!report.reading.found || !report.pagePoint) return;
    const automation::AutomationObject element =
        marks::elementAt(document, report.pagePoint->first, report.pagePoint->second);
    if (element.isEmpty()) {
        qCInfo(pickerLog) << "the element could not be taken again for the proposal";
        return;
    }
    report.proposal = proposeCode(document, element, report.reading);
}

}  // namespace

void countLookups(const automation::AutomationObject& document, PickReport& report) {
    proposeFor(document, report);
    report.counts = LookupCounts{};
    report.counting = Counting::Counted;
    // With no code, every count stays -1 and the tooltip lists none of them; the proposal was
    // still attempted above.
    if (report.code.empty()) return;
    // Kinds 0 and 1 are the element lookup, the same for every operation.
    report.counts.byId =
        countOf(document, Operation::FindElement, report.code, ElementCodeKind::ById, report);
    report.counts.byName =
        countOf(document, Operation::FindElement, report.code, ElementCodeKind::ByName, report);
    // Title and address lookups depend on the operation, so they are counted only for links and
    // buttons, with the report's own operation.
    if (report.operation != Operation::FindElement) {
        report.counts.byTitle =
            countOf(document, report.operation, report.code, ElementCodeKind::ByTitle, report);
        report.counts.byAddress =
            countOf(document, report.operation, report.code, ElementCodeKind::ByAddress, report);
    }
    if (report.counting == Counting::NotAnswered)
        qCInfo(pickerLog).noquote() << "the page did not answer the lookup counts of the code"
                                    << QString::fromStdString(report.code) << "in time";
}

void showProposal(FormService& window, const PickReport& report) {
    if (report.proposal) {
        const CodeProposal& proposal = *report.proposal;
        if (proposal.kind) {
            if (auto* list = qobject_cast<QComboBox*>(window.control(controls::kKindList))) {
                // findText gives -1 for a kind the list lacks, and the list is then left as it
                // was.
                const int index = list->findText(QString::fromStdString(*proposal.kind));
                if (index >= 0) list->setCurrentIndex(index);
            }
        }
        // An empty proposed code leaves the code and code kind that showReading wrote.
        if (!proposal.code.empty()) {
            window.setControlText(controls::kCodeField, proposal.code);
            window.setControlText(controls::kCodeKindField, proposal.codeKind);
        }
    }
    showToolTip(window, report);
}

void showToolTip(FormService& window, const PickReport& report) {
    if (QWidget* field = window.control(controls::kCodeField))
        field->setToolTip(QString::fromStdString(codeToolTip(report)));
}

std::string codeToolTip(const PickReport& report) {
    std::string text;
    // Lines are joined by newlines, with none before the first.
    const auto line = [&text](const std::string& content) {
        if (!text.empty()) text += "\n";
        text += content;
    };
    if (report.proposal) {
        const CodeProposal& proposal = *report.proposal;
        if (!proposal.candidates.empty()) {
            line("能找到这个元素的代码（按优先顺序，第一个已选用）：");
            // Candidates come best first, so only the first is marked as the one chosen.
            bool first = true;
            for (const page::lookup::RankedCode& candidate : proposal.candidates) {
                line(std::string(first ? "  ▶ " : "    ") + "代码种类 " +
                     std::to_string(candidate.codeKind) + "“" + candidate.code + "”：本页 " +
                     std::to_string(candidate.count) + " 个" + (first ? "（选用）" : ""));
                first = false;
            }
        } else {
            line("没有哪种代码（代码种类 0 到 4）能找到这个元素：" + proposal.unreachableWhy +
                 "。");
            if (proposal.kind && *proposal.kind == script::kRunScript)
                line("可以用执行脚本：" + proposal.code);
        }
    }
    // With no code but with a proposal, the tooltip holds only the proposal's lines.
    if (report.code.empty()) {
        if (!report.proposal) line("这个元素既没有 ID 也没有名称，没有能找到它的代码。");
    } else {
        const LookupCounts& c = report.counts;
        const char* items = report.operation == Operation::ClickLink     ? "链接"
                            : report.operation == Operation::ClickButton ? "按钮"
                                                                         : "元素";
        line("代码“" + report.code + "”在本页能找到：");
        // Before counting, every count is still -1, so only this note appears in place of the
        // counts.
        if (report.counting == Counting::NotYet) line("  （松开鼠标后数出每种查找找到的个数）");
        if (c.byId >= 0) line("  按 ID 查找（代码种类 0）：" + countText(c.byId, "元素"));
        if (c.byName >= 0) line("  按名称查找（代码种类 1）：" + countText(c.byName, "元素"));
        if (c.byTitle >= 0) line("  按标题查找（代码种类 3）：" + countText(c.byTitle, items));
        if (c.byAddress >= 0) line("  按地址查找（代码种类 4）：" + countText(c.byAddress, items));
        if (report.counting == Counting::NotAnswered) line("  （这个网页没有及时给出查找的个数）");
        line(
            "代码种类 0 先找 ID 是这个代码的元素，没有时找名称是它的；"
            "代码种类 1 找名称或 ID 是它的元素。都取网页中的第一个。");
        // Only kinds 0 and 1 have a count to check: code kind 0 with byId 3 warns that three
        // elements share the code. A count of -1 (not counted or not answered) or 1 gives no
        // warning.
        const int chosen = report.codeKind == 0 ? c.byId : report.codeKind == 1 ? c.byName : -1;
        if (chosen > 1) {
            line("注意：有 " + std::to_string(chosen) + " 个元素用这个代码，按代码种类 " +
                 std::to_string(report.codeKind) + " 查找只会找到第一个。");
        }
    }
    if (report.generatedId) {
        line("注意：这个 ID 像是程序生成的（长串数字或十六进制），网页再次打开时可能会变。");
    }
    if (report.frameDepth > 0) {
        line("注意：元素在框架里（第 " + std::to_string(report.frameDepth) +
             " 层），对本页的查找找不到它。");
    }
    if (report.crossOriginFrame) {
        line("注意：这是另一个网站的框架，读不到框架里的元素，这里是框架元素本身。");
    }
    return text;
}

}  // namespace app
