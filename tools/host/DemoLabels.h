#pragma once

#include <QString>

// The label windows' part of the demo.
namespace melvorn::demo {

// The list grid's layout for the demo user (STOASP1, captions and widths
// of the list rows) unless one is stored, and the templates ZemLista.txt
// and ZemLabelTerm.txt in the report folder unless they are there.
void prepareLabelsDemo(const QString &mainDatabase, const QString &reportDir);

} // namespace melvorn::demo
