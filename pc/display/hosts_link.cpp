// Linked into a program, as a static object, when the hosts are a shared
// library. A program calls nothing in the hosts (the PC finds their table by
// a weak reference), and linkers that drop the shared libraries nothing
// refers to (--as-needed, the default of many) would drop them: this strong
// reference, which the program asks for (-u tredici_hosts_link), keeps them.
namespace pc_host {
struct Drivers;
}

extern "C" const pc_host::Drivers* tredici_hosts_drivers();
extern "C" const pc_host::Drivers* tredici_hosts_link() { return tredici_hosts_drivers(); }
