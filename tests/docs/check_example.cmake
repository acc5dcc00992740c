# Fails unless README holds EXAMPLE verbatim in a ```java block.
file(READ ${README} readme)
file(READ ${EXAMPLE} example)
string(FIND "${readme}" "```java\n${example}```" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${README} does not show ${EXAMPLE} as it is, in a ```java block: copy the file into it")
endif()
