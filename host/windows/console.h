#pragma once

namespace dovetrail {

// A GUI program has no console of its own: started from a command prompt it writes to that
// prompt's console; under a debugger it gets a new one. Otherwise output goes nowhere.
void attachConsole();

}
