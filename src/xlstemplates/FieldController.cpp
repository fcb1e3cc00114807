/*
 * Builds the field grid's controller, naming the shared detail rules "Field" and "field" for
 * messages.
 */
#include "xlstemplates/FieldController.h"

namespace melvorn::xlstemplates {

TFieldController::TFieldController(TKVTGrid &Griglia, db::Transaction &Scrittura, TTemplateController &Template)
    : TDettaglioController(Griglia, Scrittura, Template, QStringLiteral("Field"), QStringLiteral("field"))
{
}

} // namespace melvorn::xlstemplates
