# Run by cpack after each generator (CPACK_POST_BUILD_SCRIPTS): takes the
# entry of /opt itself out of the .deb's data, so that dpkg never counts /opt
# among the package's folders and `dpkg -r` does not warn that it could not
# remove it (it holds other software); the preinst makes sure /opt exists.
foreach(deb ${CPACK_PACKAGE_FILES})
    if(NOT deb MATCHES "\\.deb$")
        continue()
    endif()
    set(work ${CPACK_TOPLEVEL_DIRECTORY}/deb-without-opt)
    file(REMOVE_RECURSE ${work})
    file(MAKE_DIRECTORY ${work})
    execute_process(COMMAND ar x ${deb} WORKING_DIRECTORY ${work} COMMAND_ERROR_IS_FATAL ANY)
    if(NOT EXISTS ${work}/data.tar.gz OR NOT EXISTS ${work}/control.tar.gz)
        message(FATAL_ERROR "${deb}: no data.tar.gz or control.tar.gz in it")
    endif()
    # The data again from its own entries in their order, less ./opt/ alone.
    file(MAKE_DIRECTORY ${work}/root)
    execute_process(COMMAND tar -xpzf ../data.tar.gz WORKING_DIRECTORY ${work}/root
        COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND tar -tzf data.tar.gz WORKING_DIRECTORY ${work}
        OUTPUT_VARIABLE entries COMMAND_ERROR_IS_FATAL ANY)
    string(REPLACE "\n" ";" entries "${entries}")
    list(REMOVE_ITEM entries "./opt/" "")
    list(JOIN entries "\n" entries)
    file(WRITE ${work}/entries "${entries}\n")
    file(REMOVE ${work}/data.tar.gz)
    execute_process(COMMAND tar -czf ../data.tar.gz --format=gnu --no-recursion --owner=0
        --group=0 --numeric-owner -T ../entries
        WORKING_DIRECTORY ${work}/root COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE ${deb})
    # debian-binary first, then the control, then the data: the order dpkg reads.
    execute_process(COMMAND ar rcD ${deb} debian-binary control.tar.gz data.tar.gz
        WORKING_DIRECTORY ${work} COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE_RECURSE ${work})
endforeach()
