#include "records/Error.h"
#include "tools/vimblo/Commands.h"

namespace vimblo {

int ValidateCommand(const Args&) { throw VimbloError("validate is not built yet"); }

}  // namespace vimblo
