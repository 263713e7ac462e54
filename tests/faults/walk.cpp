/*
 * Turns the switch's log into the points that a session is judged by, one whitespace-separated
 * line at a time, and gives each step the wording used in shortfalls.
 */
#include "tests/faults/walk.h"

#include <fstream>
#include <sstream>

namespace faults {

const char* NameOf(Step step) {
  switch (step) {
    case Step::kStartUp:
      return "start-up";
    case Step::kReport:
      return "failure report answered OK";
    case Step::kCompute:
      return "compute";
    case Step::kRequest:
      return "request lines";
    case Step::kNew:
      return "nové";
    case Step::kMinimizeRestore:
      return "minimise and restore";
    case Step::kClose:
      return "closing";
  }
  return "?";
}

Log ReadLog(const std::filesystem::path& path) {
  Log log;
  // A log that can't be opened yields no lines, so the result is an empty log with initializedAt
  // 0, not an error.
  std::ifstream file(path, std::ios::binary);
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream fields(line);
    Point point;
    // A line without all three fields, such as one cut short, is skipped.
    if (fields >> point.number >> point.kind >> point.function) {
      if (point.kind == "mark") {
        // "12 mark initialized" sets initializedAt to 12 and adds no point.
        if (point.function == "initialized") log.initializedAt = point.number;
        continue;
      }
      bool warmUp = false;
      // Flags may come in any order, and unknown ones are ignored.
      for (std::string flag; fields >> flag;) {
        point.failed = point.failed || flag == "failed";
        warmUp = warmUp || flag == "warm-up";
      }
      if (warmUp) {
        // Kept out of points, because the session takes the size of points as the number of
        // acquisitions passed.
        log.warmUp.push_back(point.function);
      } else {
        log.points.push_back(point);
      }
    }
  }
  return log;
}

}  // namespace faults
