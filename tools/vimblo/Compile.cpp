#include "records/Error.h"
#include "tools/vimblo/Commands.h"

namespace vimblo {

int CompileCommand(const Args&) { throw VimbloError("compile is not built yet"); }

}  // namespace vimblo
