#pragma once

namespace melvorn::demo {

struct DemoEnvironment;

// The QR-code window of the demo: a folder for the images under the demo,
// its settings in TABX (numbers 1 to 12, prefix "A", two digits) and the
// label layout ZEMGENQR.LBL in bin/Report. What is there already is left
// as it is.
void prepareDemoQr(const DemoEnvironment &env);

} // namespace melvorn::demo
