// The failures that the number rules and the compute command raise. Each is
// an object of a class below, thrown where the failure arises and caught only
// by the application's failure report, which shows its message.
#pragma once

#include "base/base.h"

namespace bmi {

// A text that is no decimal number.
class EConvertError : public base::Exception {
 public:
  using base::Exception::Exception;
};

// Failures that the processor reports.
class EExternal : public base::Exception {
 public:
  using base::Exception::Exception;
};

class EInterror : public EExternal {
 public:
  using EExternal::EExternal;
};

class EDivByZero : public EInterror {
 public:
  EDivByZero() : EInterror("Division by zero") {}
};

class EMathError : public EExternal {
 public:
  using EExternal::EExternal;
};

class EInvalidOp : public EMathError {
 public:
  EInvalidOp() : EMathError("Invalid floating point operation") {}
};

class EOverflow : public EMathError {
 public:
  EOverflow() : EMathError("Floating point overflow") {}
};

}  // namespace bmi
