import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Collection;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.regex.MatchResult;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * Makes the Java side of the controller-library contract from the C headers that
 * hold it, so that each offset, size, code and name is written once:
 *
 * <ul>
 * <li>{@code plugins/packet/Contract.java} and {@code plugins/aen/Contract.java}: every
 * constant of the contract header's enums, and each argument field's record offset
 * ({@code QV_ARGS_<type>_<FIELD>}), under the header's names;
 * <li>{@code plugins/aen/EventArguments.java}, {@code LdGroup.java}, {@code PdGroup.java}
 * and {@code Progress.java}: the argument layouts of {@code QV_AEN_ARGUMENT_FIELDS},
 * with the Java names of {@code argument_names.txt}, filled into their templates;
 * <li>{@code plugins/aen/EventNames.java}: the dump's locale and class names
 * ({@code src/events/aen_names.h}) and the argument types' names;
 * <li>{@code contract_as_read.h}: what was read, as X-macro tables, which a C++
 * compile holds to the headers themselves (tests/contract).
 * </ul>
 *
 * The build runs it on the build machine, with the JDK that builds the jars:
 * {@code java ContractToJava.java <contract header> <dump names header> <java src folder> <output folder>}.
 * Anything it cannot read exactly stops it with a message naming the place.
 */
public final class ContractToJava {
    private static final String MADE_BY = "Made by java/generator/ContractToJava.java from ";

    record Constant(String name, String value, String origin) {}

    /** One field of a group (offset from the group's start) or of a type (record offset). */
    record Field(String name, int offset, int width, boolean text, String label) {}

    record GroupUse(String group, int start) {}

    /** A type's parts in the header's order: a Field or a GroupUse. */
    record Type(String name, int value, List<Object> parts) {}

    record JavaField(String member, String what, boolean hex) {}

    record JavaGroup(String javaClass, String member, String what, Map<String, JavaField> fields) {}

    record JavaType(String javaClass, String comment, Map<String, JavaField> fields) {}

    // Pieces of the C the patterns read; each group captures.
    private static final String WORD = "\\s*(\\w+)\\s*";
    private static final String NUMBER = "\\s*(\\d+)\\s*";
    private static final String KIND = "\\s*(QV_AEN_\\w+)\\s*";
    private static final String TEXT = "\\s*\"((?:[^\"\\\\]|\\\\.)*)\"\\s*";

    private static final Pattern ENUM = Pattern.compile("enum\\s*(\\w*)\\s*\\{([^}]*)\\}");
    private static final Pattern ENUM_ENTRY = Pattern.compile("(\\w+)\\s*=\\s*(-?(?:0[xX][0-9A-Fa-f]+|\\d+))");
    /** #define QV_AEN_<GROUP>_GROUP(X, type, n) and its fields, X(type, FIELD, (n) + k, width, kind, "name"). */
    private static final Pattern GROUP_DEFINE = Pattern.compile("#define QV_AEN_(\\w+)_GROUP\\(X, type, n\\)([^\\n]*)");
    private static final Pattern GROUP_FIELD = Pattern.compile(
            "X\\(\\s*type\\s*," + WORD + ",\\s*\\(n\\)\\s*\\+" + NUMBER + "," + NUMBER + "," + KIND + ","
            + TEXT + "\\)");
    /** The table: QV_AEN_<GROUP>_GROUP(X, TYPE, n) or X(TYPE, FIELD, offset, width, kind, "name"). */
    private static final Pattern TABLE_DEFINE = Pattern.compile("#define QV_AEN_ARGUMENT_FIELDS\\(X\\)([^\\n]*)");
    private static final Pattern TABLE_ITEM = Pattern.compile(
            "QV_AEN_(\\w+)_GROUP\\(\\s*X\\s*," + WORD + "," + NUMBER + "\\)"
            + "|X\\(" + WORD + "," + WORD + "," + NUMBER + "," + NUMBER + "," + KIND + "," + TEXT + "\\)");
    /** src/events/aen_names.h: kLocales[] = { {QV_AEN_LOCALE_LD, "LD event"}, ... }; and kClasses. */
    private static final Pattern NAME_TABLE =
            Pattern.compile("k(Locales|Classes)\\[\\]\\s*=\\s*\\{(.*?)\\};", Pattern.DOTALL);
    private static final Pattern NAME_ENTRY = Pattern.compile("\\{" + WORD + "," + TEXT + "\\},?");
    /** A line of argument_names.txt: words, or texts in double quotes. */
    private static final Pattern NAMES_WORD = Pattern.compile("\"([^\"]*)\"|(\\S+)");

    private final Map<String, Constant> constants = new LinkedHashMap<>();
    private final Map<String, List<Field>> groups = new LinkedHashMap<>();
    private final Map<String, Type> types = new LinkedHashMap<>();
    private final Map<String, List<String[]>> dumpNames = new LinkedHashMap<>();
    private final Map<String, JavaGroup> javaGroups = new LinkedHashMap<>();
    private final Map<String, JavaType> javaTypes = new LinkedHashMap<>();

    public static void main(String[] args) throws IOException {
        if (args.length != 4) {
            fail("usage: ContractToJava <contract header> <dump names header> <java src folder> <output folder>");
        }
        Path header = Path.of(args[0]);
        Path namesHeader = Path.of(args[1]);
        Path javaSource = Path.of(args[2]);
        Path out = Path.of(args[3]);
        ContractToJava generator = new ContractToJava();
        generator.readContract(header);
        generator.readDumpNames(namesHeader);
        generator.readJavaNames(javaSource.resolve("plugins/aen/argument_names.txt"));
        generator.write(javaSource, out);
    }

    // ---- reading the C headers

    /** The text without comments, and with continued lines joined, strings kept as they are. */
    static String code(Path file) throws IOException {
        String text = Files.readString(file, StandardCharsets.UTF_8);
        StringBuilder out = new StringBuilder(text.length());
        for (int i = 0; i < text.length(); i++) {
            char c = text.charAt(i);
            if (c == '"') {
                int end = i + 1;
                while (text.charAt(end) != '"') {
                    end += text.charAt(end) == '\\' ? 2 : 1;
                }
                out.append(text, i, end + 1);
                i = end;
            } else if (text.startsWith("/*", i)) {
                i = text.indexOf("*/", i + 2) + 1;
                out.append(' ');
            } else if (text.startsWith("//", i)) {
                i = text.indexOf('\n', i) - 1;
            } else if (c == '\\' && text.startsWith("\n", i + 1)) {
                out.append(' ');
                i++;
            } else {
                out.append(c);
            }
        }
        return out.toString();
    }

    void readContract(Path header) throws IOException {
        String code = code(header);
        Matcher e = ENUM.matcher(code);
        while (e.find()) {
            String body = e.group(2);
            if (body.contains("QV_AEN_ARGUMENT_FIELDS(")) {
                continue;  // the field offsets, made from the table below
            }
            String origin = e.group(1).isEmpty() ? "an unnamed enum" : "enum " + e.group(1);
            for (String entry : body.split(",")) {
                Matcher m = ENUM_ENTRY.matcher(entry.strip());
                if (!m.matches()) {
                    fail(header + ": " + origin + ": not NAME = number: " + entry.strip());
                }
                add(new Constant(m.group(1), m.group(2), origin));
            }
        }

        Matcher g = GROUP_DEFINE.matcher(code);
        while (g.find()) {
            List<Field> fields = new ArrayList<>();
            for (MatchResult f : items(GROUP_FIELD, g.group(2), header + ": QV_AEN_" + g.group(1) + "_GROUP")) {
                fields.add(field(f.group(1), Integer.parseInt(f.group(2)), Integer.parseInt(f.group(3)), f.group(4),
                        f.group(5)));
            }
            groups.put(g.group(1), fields);
        }

        Matcher t = TABLE_DEFINE.matcher(code);
        if (!t.find()) {
            fail(header + ": no QV_AEN_ARGUMENT_FIELDS(X)");
        }
        String last = null;
        for (MatchResult item : items(TABLE_ITEM, t.group(1), header + ": QV_AEN_ARGUMENT_FIELDS")) {
            String typeName = item.group(1) != null ? item.group(2) : item.group(4);
            if (!typeName.equals(last)) {
                if (types.containsKey(typeName)) {
                    fail(header + ": the fields of " + typeName + " do not stand together");
                }
                Constant value = constants.get("DQ_EVT_ARGS_" + typeName);
                if (value == null) {
                    fail(header + ": no argument type DQ_EVT_ARGS_" + typeName);
                }
                types.put(typeName, new Type(typeName, Integer.decode(value.value()), new ArrayList<>()));
                last = typeName;
            }
            List<Object> parts = types.get(typeName).parts();
            if (item.group(1) != null) {
                if (!groups.containsKey(item.group(1))) {
                    fail(header + ": " + typeName + " uses QV_AEN_" + item.group(1) + "_GROUP, which is not defined");
                }
                parts.add(new GroupUse(item.group(1), Integer.parseInt(item.group(3))));
            } else {
                parts.add(field(item.group(5), Integer.parseInt(item.group(6)), Integer.parseInt(item.group(7)),
                        item.group(8), item.group(9)));
            }
        }
        for (Type type : types.values()) {
            for (Field f : recordFields(type)) {
                add(new Constant("QV_ARGS_" + type.name() + "_" + f.name(), Integer.toString(f.offset()),
                        "QV_AEN_ARGUMENT_FIELDS: each field's record offset"));
            }
        }
    }

    private void add(Constant constant) {
        if (constants.put(constant.name(), constant) != null) {
            fail("the contract names " + constant.name() + " twice");
        }
    }

    private static Field field(String name, int offset, int width, String kind, String label) {
        boolean text = kind.equals("QV_AEN_TEXT");
        if (!text && !kind.equals("QV_AEN_UNSIGNED")) {
            fail("field " + name + ": unknown kind " + kind);
        }
        if (!text && width != 1 && width != 2 && width != 4 && width != 8) {
            fail("field " + name + ": an unsigned field of " + width + " bytes");
        }
        return new Field(name, offset, width, text, label);
    }

    /** Every match of item in body; anything else in the body but blanks stops the generator. */
    private static List<MatchResult> items(Pattern item, String body, String where) {
        List<MatchResult> found = new ArrayList<>();
        Matcher m = item.matcher(body);
        int end = 0;
        while (m.find()) {
            if (!body.substring(end, m.start()).isBlank()) {
                fail(where + ": cannot read " + body.substring(end, m.start()).strip());
            }
            found.add(m.toMatchResult());
            end = m.end();
        }
        if (!body.substring(end).isBlank()) {
            fail(where + ": cannot read " + body.substring(end).strip());
        }
        if (found.isEmpty()) {
            fail(where + ": empty");
        }
        return found;
    }

    /** A type's fields with their record offsets, its groups opened up. */
    List<Field> recordFields(Type type) {
        List<Field> out = new ArrayList<>();
        for (Object part : type.parts()) {
            if (part instanceof GroupUse use) {
                for (Field f : groups.get(use.group())) {
                    out.add(new Field(f.name(), use.start() + f.offset(), f.width(), f.text(), f.label()));
                }
            } else {
                out.add((Field) part);
            }
        }
        return out;
    }

    void readDumpNames(Path file) throws IOException {
        String code = code(file);
        Matcher table = NAME_TABLE.matcher(code);
        while (table.find()) {
            List<String[]> names = new ArrayList<>();
            for (MatchResult m : items(NAME_ENTRY, table.group(2), file + ": k" + table.group(1))) {
                if (!constants.containsKey(m.group(1))) {
                    fail(file + ": " + m.group(1) + " is not a constant of the contract header");
                }
                names.add(new String[] {m.group(1), m.group(2)});
            }
            dumpNames.put(table.group(1), names);
        }
        if (!dumpNames.containsKey("Locales") || !dumpNames.containsKey("Classes")) {
            fail(file + ": kLocales and kClasses are both needed");
        }
    }

    // ---- reading the Java names

    void readJavaNames(Path file) throws IOException {
        Map<String, JavaField> current = null;
        int number = 0;
        for (String line : Files.readAllLines(file, StandardCharsets.UTF_8)) {
            number++;
            if (line.isBlank() || line.startsWith("#")) {
                continue;
            }
            String where = file + ":" + number;
            List<String> words = words(line);
            switch (words.get(0)) {
                case "group" -> {
                    expect(words, 5, 5, where);
                    current = new LinkedHashMap<>();
                    javaGroups.put(words.get(1), new JavaGroup(words.get(2), words.get(3), words.get(4), current));
                }
                case "type" -> {
                    expect(words, 3, 4, where);
                    current = new LinkedHashMap<>();
                    String comment = words.size() > 3 ? words.get(3) : "";
                    javaTypes.put(words.get(1), new JavaType(words.get(2), comment, current));
                }
                default -> {
                    expect(words, 3, 4, where);
                    if (current == null || !line.startsWith(" ")) {
                        fail(where + ": a field belongs, indented, under its group or type");
                    }
                    if (words.size() == 4 && !words.get(3).equals("hex")) {
                        fail(where + ": the only flag is hex");
                    }
                    current.put(words.get(0), new JavaField(words.get(1), words.get(2), words.size() == 4));
                }
            }
        }
        // Each side names exactly what the other has.
        same("groups", groups.keySet(), javaGroups.keySet(), file);
        same("argument types", types.keySet(), javaTypes.keySet(), file);
        for (Map.Entry<String, List<Field>> g : groups.entrySet()) {
            same("fields of group " + g.getKey(), g.getValue().stream().map(Field::name).toList(),
                    javaGroups.get(g.getKey()).fields().keySet(), file);
        }
        for (Type type : types.values()) {
            List<String> own = type.parts().stream()
                    .filter(p -> p instanceof Field).map(p -> ((Field) p).name()).toList();
            same("fields of type " + type.name(), own, javaTypes.get(type.name()).fields().keySet(), file);
        }
    }

    private static List<String> words(String line) {
        List<String> words = new ArrayList<>();
        Matcher m = NAMES_WORD.matcher(line);
        while (m.find()) {
            words.add(m.group(1) != null ? m.group(1) : m.group(2));
        }
        return words;
    }

    private static void expect(List<String> words, int min, int max, String where) {
        if (words.size() < min || words.size() > max) {
            fail(where + ": " + min + (min == max ? "" : " to " + max) + " words expected");
        }
    }

    private static void same(String what, Collection<String> header, Collection<String> java, Path file) {
        if (!new ArrayList<>(header).equals(new ArrayList<>(java))) {
            fail(file + ": " + what + ": the header has " + header + ", this file " + java);
        }
    }

    // ---- writing

    void write(Path templates, Path out) throws IOException {
        String contractBanner = "// " + MADE_BY + "include/quorvanejni/controller_library.h; edit that instead.\n";
        for (String pkg : List.of("plugins.packet", "plugins.aen")) {
            write(out, pkg, "Contract", contractBanner + contractClass(pkg));
        }
        fromTemplate(templates, out, "EventArguments",
                Map.of("ARGUMENT_CLASSES", argumentClasses(), "DECODE_CASES", decodeCases()));
        for (String group : javaGroups.keySet()) {
            fromTemplate(templates, out, javaGroups.get(group).javaClass(),
                    Map.of("GROUP_MEMBERS", groupMembers(group)));
        }
        fromTemplate(templates, out, "EventNames", Map.of("LOCALE_CASES", nameCases("Locales"),
                "CLASS_CASES", nameCases("Classes"), "ARGUMENT_TYPE_NAMES", argumentTypeNames()));
        Files.writeString(out.resolve("contract_as_read.h"), checkHeader(), StandardCharsets.UTF_8);
    }

    private static void write(Path out, String pkg, String javaClass, String text) throws IOException {
        Path file = out.resolve(pkg.replace('.', '/')).resolve(javaClass + ".java");
        Files.createDirectories(file.getParent());
        Files.writeString(file, text, StandardCharsets.UTF_8);
    }

    /** The template with each line @NAME@ replaced by what fill has for NAME. */
    private static void fromTemplate(Path templates, Path out, String javaClass, Map<String, String> fill)
            throws IOException {
        String name = "plugins/aen/" + javaClass + ".java.in";
        String text = Files.readString(templates.resolve(name), StandardCharsets.UTF_8);
        for (Map.Entry<String, String> f : fill.entrySet()) {
            String placeholder = "@" + f.getKey() + "@\n";
            if (!text.contains(placeholder)) {
                fail(name + ": no line " + placeholder.strip());
            }
            text = text.replace(placeholder, f.getValue());
        }
        Matcher left = Pattern.compile("@[A-Z_]+@").matcher(text);
        if (left.find()) {
            fail(name + ": nothing to fill in for " + left.group());
        }
        String banner = "// " + MADE_BY + "java/src/" + name + ", java/src/plugins/aen/argument_names.txt,\n"
                + "// include/quorvanejni/controller_library.h and src/events/aen_names.h; edit those instead.\n";
        write(out, "plugins.aen", javaClass, banner + text);
    }

    private String contractClass(String pkg) {
        Code c = new Code();
        c.line("package %s;", pkg).blank();
        c.line("/** The controller-library contract's constants, under the header's own names. */");
        c.open("final class Contract").open("private Contract()").close();
        String origin = null;
        for (Constant constant : constants.values()) {
            if (!constant.origin().equals(origin)) {
                origin = constant.origin();
                c.blank().line("// %s", origin);
            }
            c.line("static final int %s = %s;", constant.name(), constant.value());
        }
        return c.close().text();
    }

    /** A member of a value class: a field of the contract, or a group. */
    private record Member(String name, String javaType, String what, int offset, Field field, boolean hex) {
        static Member of(Field f, JavaField java) {
            String type = f.text() ? "String" : f.width() == 8 ? "long" : "int";
            return new Member(java.member(), type, java.what(), f.offset(), f, java.hex());
        }

        /** What the value is, for comments; a group's text says it already. */
        String value() {
            if (field == null || field.text()) {
                return field == null ? what : "the " + what;
            }
            String max = maximum();
            return "the " + what
                    + (max != null ? ", 0.." + Integer.decode(max) : ", all " + field.width() * 8 + " bits");
        }

        /** The largest value of a field an int holds with room to spare; null for the others. */
        String maximum() {
            if (field == null || field.text()) {
                return null;
            }
            return field.width() == 1 ? "0xFF" : field.width() == 2 ? "0xFFFF" : null;
        }

        String read(String at) {
            if (field == null) {
                return javaType + ".read(record, " + at + ")";
            }
            if (field.text()) {
                return "Fields.text(record, " + at + ", record.limit())";
            }
            return switch (field.width()) {
                case 1 -> "Fields.u8(record, " + at + ")";
                case 2 -> "Fields.u16(record, " + at + ")";
                case 4 -> "record.getInt(" + at + ")";
                default -> "record.getLong(" + at + ")";
            };
        }

        String write(String at) {
            if (field == null) {
                return name + ".write(record, " + at + ");";
            }
            if (field.text()) {
                return "Fields.putText(record, " + at + ", " + field.width() + ", " + name + ", \"" + what + "\");";
            }
            return switch (field.width()) {
                case 1 -> "record.put(" + at + ", (byte) " + name + ");";
                case 2 -> "record.putShort(" + at + ", (short) " + name + ");";
                case 4 -> "record.putInt(" + at + ", " + name + ");";
                default -> "record.putLong(" + at + ", " + name + ");";
            };
        }

        /** How toString shows the value. */
        String shown() {
            if (field != null && !field.text() && field.width() == 8) {
                return "Long.toUnsignedString(" + name + ")";
            }
            return hex ? "Fields.hex(" + name + ")" : name;
        }
    }

    private List<Member> members(Type type) {
        List<Member> out = new ArrayList<>();
        JavaType java = javaTypes.get(type.name());
        for (Object part : type.parts()) {
            if (part instanceof GroupUse use) {
                JavaGroup g = javaGroups.get(use.group());
                out.add(new Member(g.member(), g.javaClass(), g.what(), use.start(), null, false));
            } else {
                Field f = (Field) part;
                out.add(Member.of(f, java.fields().get(f.name())));
            }
        }
        return out;
    }

    /**
     * Fields, constructor (range checks first) and accessors of an immutable value;
     * placed: the constructor's comment gives each record offset.
     */
    private static void valueMembers(Code c, String javaClass, List<Member> members, boolean placed) {
        for (Member m : members) {
            c.line("private final %s %s;", m.javaType(), m.name());
        }
        int width = members.stream().mapToInt(m -> m.name().length()).max().orElse(0);
        c.blank().line("/**");
        for (Member m : members) {
            String place = m.field() == null ? ", at " + m.offset()
                    : !placed ? ""
                    : m.field().text() ? ": text, one byte per character (ISO-8859-1), at " + m.offset()
                    : ": u" + m.field().width() * 8 + " at " + m.offset();
            c.line(" * @param %-" + width + "s %s%s", m.name(), m.value(), place);
        }
        c.line(" */");
        c.open("public %s(%s)", javaClass, join(members, m -> m.javaType() + " " + m.name(), ", "));
        for (Member m : members) {
            if (m.maximum() != null) {
                c.line("Fields.checkRange(\"%s\", %s, 0, %s);", m.what(), m.name(), m.maximum());
            }
        }
        for (Member m : members) {
            c.line("this.%s = %s;", m.name(), m.name());
        }
        c.close();
        for (Member m : members) {
            c.blank().line("/** {@return %s} */", m.value());
            c.open("public %s %s()", m.javaType(), m.name()).line("return %s;", m.name()).close();
        }
    }

    private String argumentClasses() {
        Code c = new Code().indent();
        for (Type type : types.values()) {
            JavaType java = javaTypes.get(type.name());
            String name = java.javaClass();
            List<Member> members = members(type);
            c.comment("DQ_EVT_ARGS_" + type.name() + ", argument type " + type.value() + "."
                    + (java.comment().isEmpty() ? "" : " " + java.comment()));
            c.open("public static final class %s extends EventArguments", name);
            valueMembers(c, name, members, true);
            c.blank().line("@Override").open("public int type()").line("return Contract.DQ_EVT_ARGS_%s;", type.name())
                    .close();
            c.blank().line("@Override").open("public void writeTo(ByteBuffer record)");
            for (Member m : members) {
                c.line("%s", m.write(Integer.toString(m.offset())));
            }
            c.close();
            c.blank().open("static %s read(ByteBuffer record)", name)
                    .line("return new %s(%s);", name, join(members, m -> m.read(Integer.toString(m.offset())), ", "))
                    .close();
            c.blank().line("@Override").open("Object[] fields()")
                    .line("return new Object[] {%s};", join(members, Member::name, ", ")).close();
            c.blank().line("@Override").open("public String toString()")
                    .line("return \"%s[%s]\";", name,
                            join(members, m -> m.name() + "=\" + " + m.shown() + " + \"", ", "))
                    .close();
            c.close().blank();
        }
        return c.text();
    }

    private String decodeCases() {
        Code c = new Code().indent().indent().indent();
        for (Type type : types.values()) {
            c.line("case %d: return %s.read(record);", type.value(), javaTypes.get(type.name()).javaClass());
        }
        return c.text();
    }

    /** A group's members, with its reader and writer at the group's start and its equality. */
    private String groupMembers(String group) {
        JavaGroup java = javaGroups.get(group);
        String name = java.javaClass();
        List<Member> members = new ArrayList<>();
        for (Field f : groups.get(group)) {
            members.add(Member.of(f, java.fields().get(f.name())));
        }
        Code c = new Code().indent();
        valueMembers(c, name, members, false);
        c.blank().open("static %s read(ByteBuffer record, int offset)", name)
                .line("return new %s(%s);", name, join(members, m -> m.read(at(m)), ", ")).close();
        c.blank().open("void write(ByteBuffer record, int offset)");
        for (Member m : members) {
            c.line("%s", m.write(at(m)));
        }
        c.close();
        c.blank().line("@Override").open("public boolean equals(Object other)")
                .open("if (!(other instanceof %s))", name).line("return false;").close()
                .line("%s o = (%s) other;", name, name)
                .line("return %s;", join(members, m -> "o." + m.name() + " == " + m.name(), " && ")).close();
        String hash = members.get(0).name();
        for (Member m : members.subList(1, members.size())) {
            hash = "31 * " + (hash.contains(" ") ? "(" + hash + ")" : hash) + " + " + m.name();
        }
        c.blank().line("@Override").open("public int hashCode()").line("return %s;", hash).close();
        return c.text();
    }

    private static String at(Member m) {
        return m.offset() == 0 ? "offset" : "offset + " + m.offset();
    }

    private String nameCases(String table) {
        Code c = new Code().indent().indent().indent();
        for (String[] name : dumpNames.get(table)) {
            c.line("case Contract.%s: return \"%s\";", name[0], name[1]);
        }
        return c.text();
    }

    private String argumentTypeNames() {
        int last = types.values().stream().mapToInt(Type::value).max().orElse(0);
        String[] names = new String[last + 1];
        for (Type type : types.values()) {
            names[type.value()] = "\"DQ_EVT_ARGS_" + type.name() + "\"";
        }
        Code c = new Code().indent().indent();
        for (String name : names) {
            c.line("%s,", name == null ? "null" : name);
        }
        return c.text();
    }

    /** What was read, as X-macro tables for the C++ check. */
    private String checkHeader() {
        List<String> lines = new ArrayList<>();
        lines.add("// " + MADE_BY + "the contract header and src/events/aen_names.h:");
        lines.add("// what it read, which tests/contract/java_side_check.cpp holds to those headers.");
        lines.add("#pragma once");
        lines.add("");
        lines.add(macro("QV_JAVA_READ_CONSTANTS", constants.values().stream()
                .map(c -> c.name() + ", " + c.value()).toList()));
        List<String> fields = new ArrayList<>();
        for (Type type : types.values()) {
            for (Field f : recordFields(type)) {
                fields.add(type.name() + ", " + f.name() + ", " + f.offset() + ", " + f.width() + ", "
                        + (f.text() ? "QV_AEN_TEXT" : "QV_AEN_UNSIGNED") + ", \"" + f.label() + "\"");
            }
        }
        lines.add(macro("QV_JAVA_READ_ARGUMENT_FIELDS", fields));
        for (String table : List.of("Locales", "Classes")) {
            lines.add(macro("QV_JAVA_READ_" + table.toUpperCase(), dumpNames.get(table).stream()
                    .map(n -> n[0] + ", \"" + n[1] + "\"").toList()));
        }
        return String.join("\n", lines);
    }

    private static String macro(String name, List<String> entries) {
        StringBuilder s = new StringBuilder("#define " + name + "(X)");
        for (String entry : entries) {
            s.append(" \\\n  X(").append(entry).append(')');
        }
        return s.append("\n").toString();
    }

    private static <T> String join(List<T> items, java.util.function.Function<T, String> each, String between) {
        return String.join(between, items.stream().map(each).toList());
    }

    /** Java text, four blanks an indentation step. */
    private static final class Code {
        private final StringBuilder text = new StringBuilder();
        private String indent = "";

        Code indent() {
            indent += "    ";
            return this;
        }

        Code line(String format, Object... values) {
            text.append(indent).append(String.format(format, values)).append('\n');
            return this;
        }

        Code blank() {
            text.append('\n');
            return this;
        }

        /** A Javadoc comment of one paragraph, wrapped before 100 columns. */
        Code comment(String paragraph) {
            if (indent.length() + paragraph.length() + 7 <= 100) {
                return line("/** %s */", paragraph);
            }
            line("/**");
            StringBuilder row = new StringBuilder();
            for (String word : paragraph.split(" ")) {
                if (row.length() > 0 && indent.length() + 3 + row.length() + 1 + word.length() > 100) {
                    line(" * %s", row);
                    row.setLength(0);
                }
                row.append(row.length() > 0 ? " " : "").append(word);
            }
            return line(" * %s", row).line(" */");
        }

        Code open(String format, Object... values) {
            line(format + " {", values);
            return indent();
        }

        Code close() {
            indent = indent.substring(4);
            return line("}");
        }

        String text() {
            return text.toString();
        }
    }

    private static void fail(String message) {
        System.err.println("ContractToJava: " + message);
        System.exit(1);
    }
}
