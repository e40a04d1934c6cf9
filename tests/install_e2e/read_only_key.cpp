// Makes a key below HKEY_CLASSES_ROOT read-only for everyone, as a locked-down machine
// or another program may leave it:
//   read_only_key SUBKEY
// The key must exist. Wine keeps the new access list only while its wineserver runs.
#include <windows.h>
#include <aclapi.h>
#include <stdio.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: read_only_key SUBKEY\n");
        return 2;
    }
    HKEY key;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, argv[1], 0, WRITE_DAC | KEY_READ, &key) != ERROR_SUCCESS) return 1;
    char everyone[] = "EVERYONE";
    EXPLICIT_ACCESS_A access = {};
    access.grfAccessPermissions = KEY_READ;
    access.grfAccessMode = SET_ACCESS;
    access.grfInheritance = NO_INHERITANCE;
    access.Trustee.TrusteeForm = TRUSTEE_IS_NAME;
    access.Trustee.ptstrName = everyone;
    PACL list = nullptr;
    SECURITY_DESCRIPTOR descriptor;
    int failed = SetEntriesInAclA(1, &access, nullptr, &list) != ERROR_SUCCESS ||
                 !InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
                 !SetSecurityDescriptorDacl(&descriptor, TRUE, list, FALSE) ||
                 RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, &descriptor) != ERROR_SUCCESS;
    LocalFree(list);
    RegCloseKey(key);
    return failed;
}
