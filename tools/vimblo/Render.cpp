#include "records/Error.h"
#include "tools/vimblo/Commands.h"

namespace vimblo {

int RenderCommand(const Args&) { throw VimbloError("render is not built yet"); }

}  // namespace vimblo
