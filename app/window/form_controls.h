#pragma once

#include <array>
#include <string_view>

#include "script/script_format.h"

// The form names of the main window's controls (also their Qt object names),
// and the operation kinds that its kind list offers. Everything that
// addresses a control by name (the form table, the handlers, the picker and
// the tests) takes the name from here.
namespace app::controls {

// The script and its operation row.
inline constexpr const char* kScriptLabel = "标签9";
inline constexpr const char* kScriptBox = "编辑框8";
inline constexpr const char* kOperationCaption = "标签8";
inline constexpr const char* kKindList = "组合框1";
inline constexpr const char* kCodeField = "编辑框2";
inline constexpr const char* kCodeKindField = "编辑框9";
inline constexpr const char* kSecondsField = "编辑框7";
inline constexpr const char* kComposeButton = "按钮3";  // "确  定"
inline constexpr const char* kTestButton = "按钮4";     // "测  试"

// The page details of "网页相关" and what the picker fills in.
inline constexpr const char* kDetailsGroup = "分组框2";
inline constexpr const char* kDetailsLabel = "标签5";
inline constexpr const char* kIdLabel = "标签1";
inline constexpr const char* kNameLabel = "标签3";
inline constexpr const char* kOtherLabel = "标签4";
inline constexpr const char* kIdField = "编辑框4";
inline constexpr const char* kNameField = "编辑框3";
inline constexpr const char* kInnerTextField = "编辑框5";
inline constexpr const char* kOuterHtmlField = "编辑框6";

// The picker.
inline constexpr const char* kPickerGroup = "分组框1";
inline constexpr const char* kPickerPicture = "图片框2";
inline constexpr const char* kPickerHelp = "标签2";

// The address row, the browser and the help.
inline constexpr const char* kAddressLabel = "标签6";
inline constexpr const char* kAddressField = "编辑框1";
inline constexpr const char* kOpenButton = "按钮2";  // "打开"
inline constexpr const char* kSaveButton = "按钮1";  // "保存"
inline constexpr const char* kBrowser = "超文本浏览框1";
inline constexpr const char* kHelpBox = "编辑框10";

// The items of the kind list, in their order: the operation kinds as scripts
// write them.
inline constexpr std::array<std::string_view, 5> kOperationKinds{
    script::kFillText, script::kFillTitle, script::kClickLink, script::kClickButton,
    script::kRunScript};

}  // namespace app::controls
