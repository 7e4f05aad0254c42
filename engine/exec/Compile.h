// Errors a batch gives as a whole, before any of its statements runs.
#pragma once

#include "engine/Message.h"
#include "engine/parse/Ast.h"

#include <set>
#include <string>

namespace quillmere::engine::exec {

struct CompileError {
    Message message;
};

// Variables used without a declaration above them (137) or declared twice (134);
// declared holds the names the batch is given (parameters), lower case with @.
void checkBatch(const ast::Batch& batch, std::set<std::string> declared);

}  // namespace quillmere::engine::exec
