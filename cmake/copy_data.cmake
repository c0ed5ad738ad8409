# Copies the data files installed beside the executable into DEST, keeping unchanged files as they
# are. Run with: cmake -DSOURCE=<repo> -DDEST=<folder> -P copy_data.cmake
foreach(folder languages images)
    file(GLOB_RECURSE files RELATIVE ${SOURCE} ${SOURCE}/${folder}/*)
    foreach(file ${files})
        configure_file(${SOURCE}/${file} ${DEST}/${file} COPYONLY)
    endforeach()
endforeach()
foreach(file icon.ico icon.png)
    if(EXISTS ${SOURCE}/${file})
        configure_file(${SOURCE}/${file} ${DEST}/${file} COPYONLY)
    endif()
endforeach()
