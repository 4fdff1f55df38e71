# cmake -DFOLDER=<folder> -P CompileLocale.cmake: de_DE.UTF-8 compiled into the folder, for
# LOCPATH. When localedef fails, its words go to FOLDER/reason.txt and the build goes on.
file(REMOVE_RECURSE ${FOLDER})
file(MAKE_DIRECTORY ${FOLDER})
execute_process(COMMAND localedef -i de_DE -f UTF-8 ${FOLDER}/de_DE.UTF-8
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
    string(STRIP "localedef -i de_DE -f UTF-8 ended with ${status}: ${output}" reason)
    file(WRITE ${FOLDER}/reason.txt "${reason}")
    message(WARNING "${reason}")
endif()
file(TOUCH ${FOLDER}/compiled)
