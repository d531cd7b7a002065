<?xml version="1.0" encoding="UTF-8"?>
<!--
  Turns a WebLogic domain's config/config.xml into the text of a platform-model document: the
  hosts and their node managers, the servers with their addresses, ports, TLS settings and
  keystores, and the repository and administrator credentials. The output is JSON with
  placeholder words left for the introspection driver to fill. Every value taken from config.xml
  goes through json:string, so quotes, backslashes and control characters come out as valid JSON
  escapes.
-->
<xsl:stylesheet version="2.0"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:xs="http://www.w3.org/2001/XMLSchema"
    xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"
    xmlns:c="http://xmlns.oracle.com/weblogic/domain"
    xmlns:sec="http://xmlns.oracle.com/weblogic/security"
    xmlns:wls="http://xmlns.oracle.com/weblogic/security/wls"
    xmlns:j="urn:vorq:json"
    xmlns:json="urn:vorq:introspection:json"
    exclude-result-prefixes="#all">

  <xsl:output method="text" encoding="UTF-8"/>

  <!-- Only the value "true" switches anything on. -->
  <xsl:param name="soacs" select="''"/>
  <xsl:param name="independent-as" select="''"/>
  <!-- The machine that no server names; passed with independent-as. -->
  <xsl:param name="untargeted-machine" select="''"/>
  <xsl:param name="vanilla-wls" select="''"/>
  <!-- The encrypted password that the repository and the domain administrator start with. -->
  <xsl:param name="default-encrypted-password" select="'{AES}Qm3TzR8uKd1pYe6NcF2bHs=='"/>

  <!--
    JSON strings, escaped as the program's JSON writer escapes them: quote, backslash and the
    short escapes, every other control character below U+0020, "<", ">", "&", U+2028 and U+2029
    as \uXXXX, everything else as it is. The driver looks for names that it escaped with that
    writer (a cluster's product placeholder, a data source's targets) in this stylesheet's output.
    The four domain stylesheets (config2vorq, config2model, jdbc2vorq, jms2vorq) hold these two
    functions word for word: each is written to the working directory and may be replaced by a
    user's copy on its own, so none can include a shared file.
  -->
  <xsl:function name="json:string" as="xs:string">
    <xsl:param name="text" as="xs:string"/>
    <xsl:sequence select="concat('&quot;',
        if (matches($text, '[&quot;\\&lt;&gt;&amp;&#x2028;&#x2029;\p{Cc}]'))
        then string-join(for $c in string-to-codepoints($text) return json:escape($c), '')
        else $text, '&quot;')"/>
  </xsl:function>

  <xsl:function name="json:escape" as="xs:string">
    <xsl:param name="c" as="xs:integer"/>
    <xsl:choose>
      <xsl:when test="$c = 34">\"</xsl:when>
      <xsl:when test="$c = 92">\\</xsl:when>
      <xsl:when test="$c = 8">\b</xsl:when>
      <xsl:when test="$c = 12">\f</xsl:when>
      <xsl:when test="$c = 10">\n</xsl:when>
      <xsl:when test="$c = 13">\r</xsl:when>
      <xsl:when test="$c = 9">\t</xsl:when>
      <xsl:when test="$c lt 32 or $c = (38, 60, 62, 8232, 8233)">
        <xsl:sequence select="concat('\u', string-join(for $shift in (4096, 256, 16, 1)
            return substring('0123456789abcdef', ($c idiv $shift) mod 16 + 1, 1), ''))"/>
      </xsl:when>
      <xsl:otherwise>
        <xsl:sequence select="codepoints-to-string($c)"/>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:function>

  <!-- The text of the first node, or the empty text. -->
  <xsl:function name="j:first" as="xs:string">
    <xsl:param name="nodes" as="node()*"/>
    <xsl:sequence select="string($nodes[1])"/>
  </xsl:function>

  <xsl:function name="j:member" as="xs:string">
    <xsl:param name="key" as="xs:string"/>
    <xsl:param name="json" as="xs:string"/>
    <xsl:sequence select="concat(json:string($key), ':', $json)"/>
  </xsl:function>

  <xsl:function name="j:object" as="xs:string">
    <xsl:param name="members" as="xs:string*"/>
    <xsl:sequence select="concat('{', string-join($members, ','), '}')"/>
  </xsl:function>

  <xsl:function name="j:array" as="xs:string">
    <xsl:param name="items" as="xs:string*"/>
    <xsl:sequence select="concat('[', string-join($items, ','), ']')"/>
  </xsl:function>

  <xsl:function name="j:keys" as="xs:string">
    <xsl:param name="keys" as="xs:string*"/>
    <xsl:sequence select="j:array(for $k in $keys return json:string($k))"/>
  </xsl:function>

  <!-- A value wrapper member holding a fixed text. -->
  <xsl:function name="j:fixed" as="xs:string">
    <xsl:param name="key" as="xs:string"/>
    <xsl:param name="value" as="xs:string"/>
    <xsl:sequence select="j:member($key, j:object(j:member('_value', json:string($value))))"/>
  </xsl:function>

  <!-- A value wrapper member holding the text of the first node; always written. -->
  <xsl:function name="j:val" as="xs:string">
    <xsl:param name="key" as="xs:string"/>
    <xsl:param name="nodes" as="node()*"/>
    <xsl:sequence select="j:fixed($key, j:first($nodes))"/>
  </xsl:function>

  <!-- Written only when the element is present. -->
  <xsl:function name="j:opt" as="xs:string*">
    <xsl:param name="key" as="xs:string"/>
    <xsl:param name="nodes" as="node()*"/>
    <xsl:sequence select="if (exists($nodes)) then j:val($key, $nodes) else ()"/>
  </xsl:function>

  <!-- Written only when the element is present; its text follows a fixed prefix. -->
  <xsl:function name="j:opt-ref" as="xs:string*">
    <xsl:param name="key" as="xs:string"/>
    <xsl:param name="prefix" as="xs:string"/>
    <xsl:param name="nodes" as="node()*"/>
    <xsl:sequence select="if (exists($nodes)) then j:fixed($key, concat($prefix, j:first($nodes))) else ()"/>
  </xsl:function>

  <xsl:function name="j:param" as="xs:string">
    <xsl:param name="name" as="xs:string"/>
    <xsl:param name="value" as="xs:string"/>
    <xsl:sequence select="j:object((j:fixed('vorqId', $name), j:fixed('value', $value)))"/>
  </xsl:function>

  <!-- Node template members, each followed by a comma and a line break. -->
  <xsl:function name="j:lines" as="xs:string">
    <xsl:param name="nodes" as="xs:string*"/>
    <xsl:sequence select="string-join(for $n in $nodes return concat($n, ',&#10;'), '')"/>
  </xsl:function>

  <!-- One node template member; an empty id sequence leaves the id out. -->
  <xsl:function name="j:node" as="xs:string">
    <xsl:param name="key" as="xs:string"/>
    <xsl:param name="id" as="xs:string?"/>
    <xsl:param name="name" as="xs:string"/>
    <xsl:param name="type" as="xs:string"/>
    <xsl:param name="properties" as="xs:string*"/>
    <xsl:param name="requirements" as="xs:string"/>
    <xsl:param name="capabilities" as="xs:string"/>
    <xsl:sequence select="j:member($key, j:object((
        for $i in $id return j:member('id', json:string($i)),
        j:member('name', json:string($name)), j:member('type', json:string($type)),
        j:member('properties', j:object($properties)),
        j:member('requirements', $requirements), j:member('capabilities', $capabilities))))"/>
  </xsl:function>

  <!-- Keystores are known by the file name of their path. -->
  <xsl:function name="j:keystore-id" as="xs:string">
    <xsl:param name="path" as="xs:string"/>
    <xsl:sequence select="replace($path, '^.*/', '', 's')"/>
  </xsl:function>

  <xsl:function name="j:keystore-ref" as="xs:string">
    <xsl:param name="path" as="xs:string"/>
    <xsl:param name="property" as="xs:string"/>
    <xsl:sequence select="concat('${[zqj.def.Keystore-', j:keystore-id($path), '].', $property, '}')"/>
  </xsl:function>

  <!-- The values in order of first appearance. -->
  <xsl:function name="j:distinct" as="xs:string*">
    <xsl:param name="values" as="xs:string*"/>
    <xsl:sequence select="for $i in 1 to count($values)
        return if (index-of($values, $values[$i])[1] = $i) then $values[$i] else ()"/>
  </xsl:function>

  <!-- Servers of one cluster are told apart by the number their names end with. -->
  <xsl:function name="j:server-number" as="xs:string">
    <xsl:param name="name" as="xs:string"/>
    <xsl:sequence select="if (matches($name, '[0-9]$')) then replace($name, '^.*?([0-9]+)$', '$1', 's')
                          else substring($name, string-length($name))"/>
  </xsl:function>

  <xsl:template match="/">
    <xsl:apply-templates select="c:domain"/>
  </xsl:template>

  <xsl:template match="c:domain">
    <xsl:variable name="admin-name" select="j:first(c:admin-server-name)"/>
    <xsl:variable name="admin" select="c:server[j:first(c:name) = $admin-name][1]"/>
    <xsl:variable name="admin-machine" select="j:first($admin/c:machine)"/>
    <xsl:variable name="admin-address"
        select="j:first(c:machine[j:first(c:name) = $admin-machine][1]/c:node-manager/c:listen-address)"/>

    <xsl:text>{"name":"Platform Model","description":"Introspected Environment",</xsl:text>
    <xsl:text>"environmentType":{"id":"2499e11e-7916-4b78-81a8-415cd9f34879"},</xsl:text>
    <xsl:text>"blueprint":{"id":"BP_PLACEHOLDER"},</xsl:text>
    <xsl:text>"infrastructureProviderSelection":{"id":"04a3b432-231a-4418-9d04-33c887784415"},</xsl:text>
    <xsl:text>"initialVersion":{"versionNumber":"1.0.0-1","versionNotes":"Initial Version",</xsl:text>
    <xsl:text>"designState":"DRAFT","blueprintVersion":{"versionNumber":"1.0.0"},</xsl:text>
    <xsl:text>"serviceTemplate":{"nodeTemplates":{&#10;</xsl:text>

    <xsl:value-of select="j:lines((
        for $machine in c:machine
          return (if (ends-with(j:first($machine/c:name), '_as')) then ()
                  else j:compute-host($machine, $admin-machine, $admin-address),
                  j:node-manager-machine($machine, $admin-machine)),
        j:node('zqj.wls.AdminServer-1', 'zqj.wls.AdminServer-1', $admin-name, 'zqj.wls.AdminServer',
               j:admin-server-properties($admin), '{}', '{}'),
        j:keystores(),
        for $server in c:server[j:first(c:name) != $admin-name]
          return j:managed-server($server)))"/>

    <xsl:text>JDBC_PLACEHOLDER&#10;</xsl:text>

    <xsl:value-of select="j:lines(
        j:node('zqj.def.Product-rcu', (), 'RCU', 'zqj.def.Product',
               j:member('param', j:array((
                   j:param('db-password', $default-encrypted-password),
                   j:param('db-sys-password', $default-encrypted-password),
                   j:param('db-sys-username', 'sys'),
                   j:param('db-url', 'RCU_URL'),
                   j:param('db-user-prefix', 'RCU_PREFIX')))),
               '{}', '{}'))"/>

    <xsl:value-of select="j:node('zqj.wls.Domain-1', (), j:first(c:name), 'zqj.wls.Domain',
        j:member('admin', j:object((j:fixed('password', $default-encrypted-password),
                                    j:fixed('username', 'weblogic')))),
        '{}', '{}')"/>

    <xsl:text>&#10;}}}}&#10;</xsl:text>
  </xsl:template>

  <xsl:function name="j:compute-host" as="xs:string">
    <xsl:param name="machine" as="element()"/>
    <xsl:param name="admin-machine" as="xs:string"/>
    <xsl:param name="admin-address" as="xs:string"/>
    <xsl:variable name="name" select="j:first($machine/c:name)"/>
    <xsl:variable name="address" select="j:first($machine/c:node-manager/c:listen-address)"/>
    <xsl:variable name="is-admin" select="$admin-machine != '' and $name = $admin-machine"/>
    <xsl:variable name="on-admin-group"
        select="$independent-as = 'true' and ($is-admin or $name = $untargeted-machine)"/>
    <xsl:sequence select="j:node($name, (), $name, 'zqj.infra.Compute',
        j:member('host', j:object(j:fixed('id',
            if ($soacs = 'true' and $is-admin) then 'ADMIN_PUBLIC_PLACEHOLDER' else $address))),
        j:object(j:member('zqj.infra.ComputeGroup', j:keys(
            if ($on-admin-group) then 'zqj.infra.ComputeGroup-as' else 'zqj.infra.ComputeGroup-1'))),
        concat('{&quot;zqj.def.Product&quot;:[',
            if ($on-admin-group) then json:string('zqj.def.Product-wls-admin')
            else if ($is-admin or ($admin-machine != '' and $address = $admin-address))
              then 'PRODUCT_TARGETING_AS'
            else 'PRODUCT_TARGETING',
            ']}'))"/>
  </xsl:function>

  <xsl:function name="j:node-manager-machine" as="xs:string">
    <xsl:param name="machine" as="element()"/>
    <xsl:param name="admin-machine" as="xs:string"/>
    <xsl:variable name="name" select="j:first($machine/c:name)"/>
    <!-- Only one identity fits a node manager: the last server on the machine that has one. -->
    <xsl:variable name="server" select="(root($machine)/c:domain/c:server[j:first(c:machine) = $name]
                                          [c:custom-identity-key-store-file-name])[last()]"/>
    <xsl:variable name="owner" select="
        if ($name = $admin-machine) then 'zqj.wls.AdminServer-1'
        else concat('zqj.wls.ManagedServer-', j:first($server/c:name))"/>
    <xsl:sequence select="j:node(concat('zqj.wls.Machine-', $name), (), $name, 'zqj.wls.Machine',
        (j:member('nodeManager', j:object((
             for $s in $server return (
                 j:fixed('customIdentityAlias',
                         concat('${[', $owner, '].sslConfiguration.serverPrivateKeyAlias}')),
                 j:fixed('customIdentityPassphrase',
                         concat('${[', $owner, '].sslConfiguration.serverPrivateKeyPassword}')),
                 j:fixed('customIdentityKeystoreId',
                         j:keystore-ref(j:first($s/c:custom-identity-key-store-file-name), 'vorqId')),
                 j:fixed('customJavaOptions', '-Dweblogic.security.SSL.enableJSSE=true')),
             j:val('listenAddress', $machine/c:node-manager/c:listen-address),
             j:val('listenPort', $machine/c:node-manager/c:listen-port)))),
         j:fixed('nodeId', if (ends-with($name, '_as')) then substring($name, 1, string-length($name) - 3)
                           else $name),
         j:fixed('vorqId', $name),
         j:fixed('name', $name)),
        '{}', '{}')"/>
  </xsl:function>

  <xsl:function name="j:keystore-properties" as="xs:string*">
    <xsl:param name="server" as="element()?"/>
    <xsl:sequence select="
        for $path in $server/c:custom-identity-key-store-file-name[1]
          return j:fixed('customIdentityKeystoreId', j:keystore-ref($path, 'vorqId')),
        for $path in $server/c:custom-trust-key-store-file-name[1]
          return j:fixed('customTrustKeystoreId', j:keystore-ref($path, 'vorqId'))"/>
  </xsl:function>

  <xsl:function name="j:ssl-configuration" as="xs:string*">
    <xsl:param name="server" as="element()?"/>
    <xsl:param name="extra" as="xs:string*"/>
    <xsl:sequence select="for $ssl in $server/c:ssl[1] return j:member('sslConfiguration', j:object((
        if (exists($ssl/c:server-private-key-alias))
          then (j:val('serverPrivateKeyAlias', $ssl/c:server-private-key-alias),
                j:fixed('serverPrivateKeyPassword',
                        j:keystore-ref(j:first($server/c:custom-identity-key-store-file-name), 'password')))
          else (),
        j:opt('useServerCerts', $ssl/c:use-server-certs),
        $extra,
        j:val('listenPort', $ssl/c:listen-port))))"/>
  </xsl:function>

  <xsl:function name="j:admin-server-properties" as="xs:string*">
    <xsl:param name="admin" as="element()?"/>
    <xsl:sequence select="
        j:keystore-properties($admin),
        if (exists($admin/c:network-access-point))
          then j:member('networkAccessPoint', j:array(
              for $point in $admin/c:network-access-point return j:object((
                  j:opt('listenAddress', $point/c:listen-address),
                  j:opt('publicAddress', $point/c:public-address),
                  j:val('vorqId', $point/c:name), j:val('name', $point/c:name)))))
          else (),
        j:ssl-configuration($admin, if ($soacs = 'true') then j:fixed('enabled', '') else ()),
        j:val('listenAddress', $admin/c:listen-address)"/>
  </xsl:function>

  <xsl:function name="j:managed-server" as="xs:string">
    <xsl:param name="server" as="element()"/>
    <xsl:variable name="name" select="j:first($server/c:name)"/>
    <xsl:variable name="cluster" select="concat(j:first($server/c:cluster), '_PRODUCT_PLACEHOLDER')"/>
    <xsl:variable name="key" select="concat('zqj.wls.ManagedServer-', $name)"/>
    <xsl:sequence select="j:node($key, $key, $name, 'zqj.wls.ManagedServer',
        (j:val('listenAddress', $server/c:listen-address),
         j:val('listenPort', $server/c:listen-port),
         j:fixed('name', $name),
         j:opt('replicationPorts', $server/c:replication-ports),
         j:keystore-properties($server),
         if (exists($server/c:network-access-point))
           then j:member('networkAccessPoint', j:array(
               for $point in $server/c:network-access-point return j:object((
                   j:opt('protocol', $point/c:protocol),
                   j:opt('listenAddress', $point/c:listen-address),
                   j:opt('listenPort', $point/c:listen-port),
                   j:opt('publicAddress', $point/c:public-address),
                   j:opt('publicPort', $point/c:public-port),
                   j:opt('httpEnabledForThisProtocol', $point/c:http-enabled-for-this-protocol),
                   j:opt('tunnelingEnabled', $point/c:tunneling-enabled),
                   j:opt('outboundEnabled', $point/c:outbound-enabled),
                   j:opt('enabled', $point/c:enabled),
                   j:opt('twoWaySslEnabled', $point/c:two-way-ssl-enabled),
                   j:opt('clientCertificateEnforced', $point/c:client-certificate-enforced),
                   j:opt('channelIdentityCustomized', $point/c:channel-identity-customized),
                   j:val('vorqId', $point/c:name), j:val('name', $point/c:name)))))
           else (),
         j:ssl-configuration($server, ()),
         for $start in $server/c:server-start[1] return j:member('serverStart', j:object((
             j:opt('classPath', $start/c:class-path), j:val('arguments', $start/c:arguments)))),
         j:fixed('vorqId', concat($cluster, '.server', j:server-number($name)))),
        j:object((
            j:member('zqj.wls.Cluster', j:keys(concat('zqj.wls.Cluster-', $cluster))),
            j:member('zqj.wls.Machine', j:keys(concat('zqj.wls.Machine-', j:first($server/c:machine)))))),
        '{}')"/>
  </xsl:function>

  <!-- A keystore file used by several servers is described once; when one file name serves as
       both trust and identity store, the identity description is the one kept. -->
  <xsl:function name="j:keystores" as="xs:string*">
    <xsl:variable name="servers" select="$document/c:domain/c:server"/>
    <xsl:variable name="trust" select="j:distinct(for $p in $servers/c:custom-trust-key-store-file-name return string($p))"/>
    <xsl:variable name="identity" select="j:distinct(for $p in $servers/c:custom-identity-key-store-file-name return string($p))"/>
    <xsl:variable name="ids" select="for $p in ($trust, $identity) return j:keystore-id($p)"/>
    <xsl:variable name="labels" select="(for $p in $trust return 'Trust ', for $p in $identity return 'Identity ')"/>
    <xsl:variable name="paths" select="($trust, $identity)"/>
    <xsl:sequence select="for $i in 1 to count($paths)
        return if ($ids[$i] = subsequence($ids, $i + 1)) then ()
        else j:node(concat('zqj.def.Keystore-', $ids[$i]), concat('zqj.def.Keystore-', $ids[$i]),
                    concat($labels[$i], $ids[$i]), 'zqj.def.Keystore',
                    (j:fixed('location', $paths[$i]),
                     j:fixed('vorqId', concat('zqj.def.Keystore-', $ids[$i])),
                     j:fixed('password', '?')),
                    '{}', '{}')"/>
  </xsl:function>

  <xsl:variable name="document" select="/"/>
</xsl:stylesheet>
