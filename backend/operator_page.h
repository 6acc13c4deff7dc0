// The operator console's page, script and style, served as they stand.
#pragma once

namespace backend {
extern const char* const OPERATOR_PAGE_HTML;
extern const char* const OPERATOR_PAGE_SCRIPT;
extern const char* const OPERATOR_PAGE_STYLE;
}  // namespace backend
